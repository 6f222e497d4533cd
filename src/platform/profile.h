// INI files (Kernel32's profile functions), as the system reads them: one key at a time.
//
// What the callers rely on: section and key names match without regard to case and without the
// blanks around them; the value comes without the blanks around it and without one pair of
// matching quotes that enclose it; it is cut to size - 1 characters and always terminated; the
// default (its trailing blanks removed) is given when the file, the section or the key is
// missing, also for an empty file path. A file that starts with the UTF-16LE byte-order mark is
// read as UTF-16, any other as the ANSI code page. Every call reads the file afresh. The result
// is the number of characters copied, without the terminating zero.
#pragma once

#include "platform/types.h"

namespace win {

DWORD GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR defaultText,
                               LPWSTR returnedString, DWORD size, LPCWSTR fileName);

} // namespace win
