// Libraries loaded at run time (Kernel32).
#pragma once

#include "platform/types.h"

namespace win {

using FARPROC = LONG_PTR (*)();

HMODULE LoadLibraryW(LPCWSTR fileName);
FARPROC GetProcAddress(HMODULE module, const char* procName);
BOOL FreeLibrary(HMODULE module);
// An empty text takes the current folder out of the search for bare library names; null
// restores the standard search order.
BOOL SetDllDirectoryW(LPCWSTR path);

} // namespace win
