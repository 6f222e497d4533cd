// Where the program's libraries come from. A library loaded by a bare name is looked for along
// a search order that, left alone, holds the folder the process was started in and the folders
// of PATH: a planted copy there would run inside the program. So the search is narrowed once
// at start-up, and the system's own libraries are loaded by their full path.
#pragma once

#include "platform/types.h"

// Narrows the search of the whole process before anything could load a library by a bare name:
// to the program's and the system's folders where Kernel32 offers SetDefaultDllDirectories
// (Windows 7 has it only with update KB2533623); else the current folder is taken out with
// SetDllDirectoryW(""). True when one of the two took.
bool RestrictLibrarySearch();

// True when the text names a folder (or a drive) as well as a file.
bool HasFolder(const win::WCHAR* path);

// The full path of a bare library name in the system folder ("C:\Windows\system32\User32.dll"),
// or the path itself when it names a folder; false (an empty buffer) when it does not fit.
bool LibraryFullPath(const win::WCHAR* name, win::WCHAR* buffer, int size);

// LoadLibraryW by the full path of LibraryFullPath; null when the path does not fit or the
// library cannot be loaded.
win::HMODULE LoadLibraryByFullPath(const win::WCHAR* name);

// True for "C:\..." and "\\server\...": a path that does not depend on the current folder or drive.
bool IsFullPath(const win::WCHAR* path);

// Loads a library by its full path so that the libraries it needs are found beside it as well:
// a narrowed search (SetDefaultDllDirectories) no longer looks in its folder or along PATH.
// Where Kernel32 has SetDefaultDllDirectories, with LoadLibraryExW and
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS (the same update brings
// both); without it, with LOAD_WITH_ALTERED_SEARCH_PATH, the older way to the same end. A
// relative path is refused either way (null, ERROR_INVALID_PARAMETER).
win::HMODULE LoadLibraryWithItsFolder(const win::WCHAR* fullPath);
