#include "support/CLocalPath.h"

#include "platform/files.h"
#include "platform/locale.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "support/GetModuleFilePath.h"

namespace {

constexpr int kLanguageKeySize = 128;

// The file in the folder that Language.ini names under folderKey, when it is there and is not a
// directory. A path that does not fit is refused as well: cut, it would name another file.
bool TryFolder(const win::WCHAR* languageIni, const win::WCHAR* folderKey,
               const win::WCHAR* fileName, win::WCHAR* output) {
    win::WCHAR relative[kPathSize];
    win::GetPrivateProfileStringW(u"Folder", folderKey, u"", relative, kPathSize, languageIni);
    if (relative[0] == 0) {
        return false;
    }
    if (win::StringCchCatW(relative, kPathSize, u"\\") != win::S_OK ||
        win::StringCchCatW(relative, kPathSize, fileName) != win::S_OK) {
        return false;
    }
    win::WCHAR candidate[kPathSize];
    GetModuleFilePath(relative, candidate);
    if (candidate[0] == 0) {
        return false;
    }
    // INVALID_FILE_ATTRIBUTES has every bit set: a missing file is refused like a directory.
    if ((win::GetFileAttributesW(candidate) & win::FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    win::StringCchCopyW(output, kPathSize, candidate);
    return true;
}

} // namespace

int CLocalPath::GetLocalFilePath(win::WCHAR* output, const win::WCHAR* fileName) const {
    output[0] = 0;
    win::WCHAR languageIni[kPathSize];
    GetModuleFilePath(u"Language.ini", languageIni);

    win::WCHAR languageKey[kLanguageKeySize];
    win::StringCchPrintfW(languageKey, kLanguageKeySize, u"0x%04x",
                          static_cast<unsigned int>(win::GetSystemDefaultLangID()));

    if (TryFolder(languageIni, languageKey, fileName, output) ||
        TryFolder(languageIni, u"Default", fileName, output)) {
        return 1;
    }
    return 0;
}
