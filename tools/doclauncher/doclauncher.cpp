// DocLauncher.exe stand-in: appends its whole command line, as GetCommandLineW gives it, and its
// current folder to a log beside itself named like the executable ("DocLauncher.log"; UTF-8, one
// line each, separated by a tab), then ends with 0. The real launcher (installer/doclauncher/)
// opens the document named by its argument; a test of the Help item only needs to know that it
// was started and with what. Copied under another name it also serves as a stand-in browser.
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return 2;
    }
    std::wstring log(path, n);
    std::size_t dot = log.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > log.find_last_of(L"\\/")) {
        log.resize(dot);
    }
    log += L".log";

    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::string line = Utf8(GetCommandLineW()) + "\t" + Utf8(folder) + "\r\n";

    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == line.size() ? 0 : 3;
}
