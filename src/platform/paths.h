// Splitting a path into its parts, with the results of the C runtime's _wsplitpath_s.
//
// Written once for both backends, so a part that does not fit behaves the same everywhere: every
// requested part is made empty and the result is ERANGE. (The C runtime would also call its
// invalid-parameter handler, which ends the process in the MSVC runtime.)
#pragma once

#include "platform/types.h"

namespace win {

using errno_t = int;
inline constexpr errno_t kErrnoInvalid = 22; // EINVAL
inline constexpr errno_t kErrnoRange = 34;   // ERANGE

// The drive is the first two characters when the second is a colon; the directory runs up to and
// with the last backslash or slash; the extension is the last dot of the rest and what follows
// it; the file name is what lies between. A part not wanted is passed as null with size 0.
errno_t _wsplitpath_s(LPCWSTR path, LPWSTR drive, SIZE_T driveSize, LPWSTR dir, SIZE_T dirSize,
                      LPWSTR fileName, SIZE_T fileNameSize, LPWSTR ext, SIZE_T extSize);

} // namespace win
