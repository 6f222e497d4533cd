/*
 * Builds a path beside the running executable by replacing the file name in the executable's own
 * path.
 */
#include "support/GetModuleFilePath.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/strings.h"

void GetModuleFilePath(const win::WCHAR* fileName, win::WCHAR* output) {
    output[0] = 0;
    win::WCHAR modulePath[kPathSize];
    win::DWORD length = win::GetModuleFileNameW(nullptr, modulePath, kPathSize);
    if (length == 0 || length >= static_cast<win::DWORD>(kPathSize)) {
        return; // no path, or one cut to the buffer
    }
    win::WCHAR drive[3];
    win::WCHAR directory[256];
    // The directory part keeps its closing backslash, so the name is appended directly: "C:",
    // "\App\" and "setting.ini" give "C:\App\setting.ini".
    if (win::_wsplitpath_s(modulePath, drive, 3, directory, 256, nullptr, 0, nullptr, 0) != 0) {
        return;
    }
    if (win::StringCchCopyW(output, kPathSize, drive) != win::S_OK ||
        win::StringCchCatW(output, kPathSize, directory) != win::S_OK ||
        win::StringCchCatW(output, kPathSize, fileName) != win::S_OK) {
        // A failed StringCch call leaves a cut text behind, which must not be returned.
        output[0] = 0;
    }
}
