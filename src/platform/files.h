// Files and the executable's own path (Kernel32).
#pragma once

#include "platform/types.h"

namespace win {

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

inline constexpr int MAX_PATH = 260;

DWORD GetFileAttributesW(LPCWSTR path);
// The full path of a module of this process; null is the executable itself.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

} // namespace win
