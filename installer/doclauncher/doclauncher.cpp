// DocLauncher.exe: the help launcher that the tray menu's Help item starts as
//     "<program folder>\DocLauncher.exe" Readme.html
// It opens one document of its own folder with the user's default browser, and nothing else:
// the argument must be the plain name of an existing .html or .htm file beside the launcher. A
// name with a folder, a drive, a stream or a parent step in it, another kind of file (a program
// would be run by "open"), a missing file or a second argument is refused, so whoever can start
// the launcher cannot make it open or run anything outside the help.
//
// The document is shown in the language Orientix shows its texts in: Language.ini beside the
// launcher names a folder for the system default language and a "Default" one, and the first of
// the two that holds a setting.ini is the language Orientix reads. When that folder holds a
// document of the asked name, it is opened; otherwise the one beside the launcher (English).
// The folder names come from a file an administrator may edit, so they must be plain names too:
// a folder entry with a separator, drive, stream or parent step is passed over.
//
// It is shipped beside orientix.exe but is no part of Orientix itself, so it talks to Windows
// directly.
//
// Exit codes: 0 opened, 1 refused argument, 2 no such document, 3 the browser could not be started.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kOpened = 0;
constexpr int kRefused = 1;
constexpr int kMissing = 2;
constexpr int kNotOpened = 3;

bool EndsWithNoCase(const std::wstring& text, const wchar_t* tail) {
    std::size_t n = std::wcslen(tail);
    return text.size() > n && lstrcmpiW(text.c_str() + text.size() - n, tail) == 0;
}

// A plain file or folder name: no separators, drive or stream colon, wildcard, quote or control
// character, not "." or "..", and no trailing dot or blank (Windows would drop them and open
// another name).
bool IsPlainName(const std::wstring& name) {
    if (name.empty() || name.size() >= MAX_PATH || name == L"." || name == L"..") {
        return false;
    }
    for (wchar_t c : name) {
        if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) {
            return false;
        }
    }
    return name.back() != L'.' && name.back() != L' ' && name.find(L"..") == std::wstring::npos;
}

bool IsPlainDocumentName(const std::wstring& name) {
    return IsPlainName(name) && (EndsWithNoCase(name, L".html") || EndsWithNoCase(name, L".htm"));
}

// An existing file, not a folder and not a link to somewhere else.
bool IsPlainFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool IsPlainFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
               FILE_ATTRIBUTE_DIRECTORY;
}

// The language folder Orientix takes its texts from (with its trailing backslash), or "" when
// Language.ini names none that holds a setting.ini.
std::wstring LanguageFolder(const std::wstring& folder) {
    std::wstring map = folder + L"Language.ini";
    wchar_t key[16];
    swprintf(key, sizeof key / sizeof key[0], L"0x%04x",
             static_cast<unsigned>(GetSystemDefaultLangID()));
    for (const wchar_t* entry : {static_cast<const wchar_t*>(key), L"Default"}) {
        wchar_t value[MAX_PATH] = L"";
        GetPrivateProfileStringW(L"Folder", entry, L"", value, MAX_PATH, map.c_str());
        std::wstring language = folder + value;
        if (IsPlainName(value) && IsPlainFolder(language) &&
            IsPlainFile(language + L"\\setting.ini")) {
            return language + L"\\";
        }
    }
    return {};
}

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return {};
    }
    std::wstring folder(path, n);
    std::size_t slash = folder.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return kRefused;
    }
    std::wstring name = argc == 2 ? argv[1] : L"";
    LocalFree(argv);
    if (!IsPlainDocumentName(name)) {
        return kRefused;
    }
    std::wstring folder = OwnFolder();
    if (folder.empty()) {
        return kMissing;
    }
    std::wstring language = LanguageFolder(folder);
    std::wstring document = language + name;
    if (language.empty() || !IsPlainFile(document)) {
        document = folder + name;
        if (!IsPlainFile(document)) {
            return kMissing;
        }
    }

    // Some browsers' shell extensions need a single-threaded apartment.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", document.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    bool opened = reinterpret_cast<INT_PTR>(result) > 32;
    if (!opened) {
        std::wstring text = L"The help document could not be opened:\n" + document +
                            L"\n\nNo web browser is set up to open .html files.";
        MessageBoxW(nullptr, text.c_str(), L"Orientix Help", MB_OK | MB_ICONWARNING);
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return opened ? kOpened : kNotOpened;
}
