// SHA-256 (FIPS 180-4) of a byte string, for the ledger's record of the
// image each unit was sent: small enough to need no crypto library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace production {

// Sixty-four lower-case hexadecimal digits.
std::string Sha256Hex(const std::vector<std::uint8_t>& bytes);

}  // namespace production
