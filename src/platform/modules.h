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

// SetDefaultDllDirectories (Kernel32), looked up at run time: Windows 7 has it only with
// update KB2533623. It narrows the search for bare names of the whole process to the folders
// named by the flags (no current folder, no PATH).
inline constexpr DWORD LOAD_LIBRARY_SEARCH_APPLICATION_DIR = 0x00000200;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_USER_DIRS = 0x00000400;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x00001000;
using PFN_SetDefaultDllDirectories = BOOL (*)(DWORD directoryFlags);

// LoadLibraryExW with the search flags above, from the same update as SetDefaultDllDirectories
// (without it they are refused with ERROR_INVALID_PARAMETER), and
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR: the libraries that the one loaded needs are also looked for
// in its own folder, which it must then name in full. file must be null.
inline constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x00000100;
// Older than the search flags (every Windows has it): a library named by its full path is looked
// for its own needs in its folder first, then along the standard order.
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);

// The length of the system folder's path ("C:\Windows\system32"), or the size needed (with the
// terminating zero) when the buffer is too small, or 0 on failure.
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

} // namespace win
