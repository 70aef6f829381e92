// The interrupt line, shared by each system's handler of Ctrl-C and its kin.
#pragma once

// Writes one piece of text, all of it or what it can, and allocates nothing.
using AfxPutTextFn = void (*)(const char* text);

// The line CInterruptGuard prints when the process is cut short, through
// pfnPut alone: safe in a signal handler.
void AfxPutInterruptReport(bool bInterrupted, AfxPutTextFn pfnPut);
