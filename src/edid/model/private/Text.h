// Text helpers the block decoders share when they describe a field.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace edid {

// mingw's C++ library formats through its own ANSI printf, which knows %zu;
// plain "printf" there would check against the system's older one.
#if defined(__MINGW32__)
__attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline std::string
Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace edid
