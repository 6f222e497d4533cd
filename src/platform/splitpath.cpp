/*
 * Splits a path into drive, directory, file name and extension in one pass from left to right,
 * each step moving past what the previous one took. Every part goes through the same bounded copy,
 * and one part that does not fit empties all of them.
 */
#include "platform/paths.h"

#include <initializer_list>

namespace win {

namespace {

SIZE_T Length(const WCHAR* text) {
    SIZE_T n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// Copies count characters and a zero; false when they do not fit.
bool Put(WCHAR* destination, SIZE_T size, const WCHAR* source, SIZE_T count) {
    if (destination == nullptr) {
        return true;
    }
    // Equality fails too, since the zero needs a place: "C:" takes a size of 3.
    if (count >= size) {
        return false;
    }
    for (SIZE_T i = 0; i < count; ++i) {
        destination[i] = source[i];
    }
    destination[count] = 0;
    return true;
}

// A part is either skipped (null and size 0) or wanted (both given); a mix of the two is refused.
bool Invalid(const WCHAR* part, SIZE_T size) {
    return (part == nullptr) != (size == 0);
}

} // namespace

errno_t _wsplitpath_s(LPCWSTR path, LPWSTR drive, SIZE_T driveSize, LPWSTR dir, SIZE_T dirSize,
                      LPWSTR fileName, SIZE_T fileNameSize, LPWSTR ext, SIZE_T extSize) {
    if (path == nullptr || Invalid(drive, driveSize) || Invalid(dir, dirSize) ||
        Invalid(fileName, fileNameSize) || Invalid(ext, extSize)) {
        return kErrnoInvalid;
    }
    const WCHAR* rest = path;
    SIZE_T driveLength = 0;
    if (rest[0] != 0 && rest[1] == u':') {
        driveLength = 2;
    }
    bool fits = Put(drive, driveSize, rest, driveLength);
    rest += driveLength;

    SIZE_T dirLength = 0;
    for (SIZE_T i = 0; rest[i] != 0; ++i) {
        if (rest[i] == u'\\' || rest[i] == u'/') {
            // The last separator wins and stays with the directory: "\a\b.txt" gives "\a\" and
            // leaves "b.txt".
            dirLength = i + 1;
        }
    }
    fits = fits && Put(dir, dirSize, rest, dirLength);
    rest += dirLength;

    SIZE_T total = Length(rest);
    SIZE_T nameLength = total;
    for (SIZE_T i = 0; i < total; ++i) {
        if (rest[i] == u'.') {
            // The last dot starts the extension and belongs to it: "a.tar.gz" gives "a.tar" and
            // ".gz". Without a dot the extension is empty.
            nameLength = i;
        }
    }
    fits = fits && Put(fileName, fileNameSize, rest, nameLength);
    fits = fits && Put(ext, extSize, rest + nameLength, total - nameLength);

    if (!fits) {
        for (WCHAR* part : {drive, dir, fileName, ext}) {
            if (part != nullptr) {
                part[0] = 0;
            }
        }
        return kErrnoRange;
    }
    return 0;
}

} // namespace win
