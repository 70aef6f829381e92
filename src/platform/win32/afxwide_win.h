// Names are UTF-8 inside the program and wide for the system.
#pragma once

#include <string>

#include "afxbase.h"

// Text that is not valid UTF-8 gives an empty string, which every file call
// refuses as a bad name.
std::wstring AfxWide(const std::string& utf8);
std::string AfxUtf8(const std::wstring& wide);
