// On Windows the framework's types, handles and message-box constants are
// the system's own.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// Narrow strings are UTF-8 throughout; the platform layer converts them to
// wide ones for the system, so the A/W switch stays on the narrow side.
#undef UNICODE
#undef _UNICODE
#include <windows.h>
