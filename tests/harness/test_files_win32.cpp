// The Wine side of TestFiles: real files through the Windows API, removed again at the end.
#include "test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace harness {

namespace {

// wchar_t and char16_t are both 16 bits on Windows but distinct types, so the text is copied unit
// by unit and surrogate pairs survive unchanged.
std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string Utf16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// True for a file and for a folder alike.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

struct TestFiles::Impl {
    std::u16string folder;
    std::vector<std::wstring> created; // in the order of creation; folders end with '\'

    void Remember(const std::wstring& path) {
        for (const auto& p : created) {
            // Windows file names ignore case, so writing "A.ini" and then "a.ini" leaves one entry
            // and one deletion.
            if (lstrcmpiW(p.c_str(), path.c_str()) == 0) {
                return;
            }
        }
        created.push_back(path);
    }

    // Creates every missing folder on the way to name (a folder itself when it ends with '\').
    void MakeParents(std::u16string_view name) {
        // Each backslash ends one folder, outermost first, as CreateDirectoryW makes only one
        // level. For "German\\sub\\x.ini" the cuts are at 6 and 10, giving "German\\" and
        // "German\\sub\\"; the part after the last backslash is never made.
        for (std::size_t cut = name.find(u'\\'); cut != std::u16string_view::npos;
             cut = name.find(u'\\', cut + 1)) {
            std::wstring folderPath = Wide(folder) + Wide(name.substr(0, cut + 1));
            // A folder that was already there is not remembered, so the destructor leaves it
            // alone.
            if (!Exists(folderPath)) {
                if (!CreateDirectoryW(folderPath.c_str(), nullptr)) {
                    ADD_FAILURE() << "cannot create a test folder (error " << GetLastError() << ")";
                }
                Remember(folderPath);
            }
        }
    }

    ~Impl() {
        // Newest first, because a folder is recorded before what is put in it and RemoveDirectoryW
        // removes only empty folders. One that still holds something else therefore stays.
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            if (!it->empty() && it->back() == L'\\') {
                RemoveDirectoryW(it->c_str());
            } else {
                DeleteFileW(it->c_str());
            }
        }
    }
};

std::u16string ExecutableFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring_view view(path, n);
    // The +1 keeps the backslash: "C:\\t\\a.exe" gives "C:\\t\\". With no backslash at all, npos +
    // 1 wraps to 0 and the answer is empty.
    return Utf16(view.substr(0, view.rfind(L'\\') + 1));
}

TestFiles::TestFiles(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TestFiles::TestFiles(TestFiles&&) noexcept = default;
TestFiles::~TestFiles() = default;

TestFiles TestFiles::InProgramFolder() {
    auto impl = std::make_unique<Impl>();
    // The folder itself is not entered in created, since it existed before the test and must
    // outlive it.
    impl->folder = ExecutableFolder();
    return TestFiles(std::move(impl));
}

TestFiles TestFiles::InTempFolder() {
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW's answer already ends with a backslash. The process id and counter keep apart
    // parallel test programs and several folders in one of them.
    std::wstring folder = std::wstring(temp) + L"orientix-test-" +
                          std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::to_wstring(++counter) + L"\\";
    auto impl = std::make_unique<Impl>();
    // A folder left by an earlier process with the same id is taken over rather than reported.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        ADD_FAILURE() << "cannot create the temporary test folder (error " << GetLastError() << ")";
    }
    // First in the list, so it is removed last, after everything written into it.
    impl->created.push_back(folder);
    impl->folder = Utf16(folder);
    return TestFiles(std::move(impl));
}

const std::u16string& TestFiles::Folder() const {
    return impl_->folder;
}

std::u16string TestFiles::Path(std::u16string_view name) const {
    return impl_->folder + std::u16string(name);
}

void TestFiles::Write(std::u16string_view name, std::string_view bytes) {
    impl_->MakeParents(name);
    std::wstring path = Wide(impl_->folder) + Wide(name);
    // Share mode 0 keeps others from opening the file until it is closed below, so the system
    // under test can read it only after Write returns. CREATE_ALWAYS empties an existing file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot write a test file (error " << GetLastError() << ")";
        return;
    }
    // Recorded as soon as the file exists, so it is removed even when the write below fails.
    impl_->Remember(path);
    DWORD written = 0;
    // For no bytes, creating the file has already done the work. A short write counts as a failure
    // too.
    if (!bytes.empty() &&
        (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
         written != bytes.size())) {
        ADD_FAILURE() << "cannot write a test file (error " << GetLastError() << ")";
    }
    CloseHandle(file);
}

void TestFiles::MakeFolder(std::u16string_view name) {
    std::u16string folder(name);
    // MakeParents creates only what a backslash ends, so without this "German" would be taken for
    // a file name and nothing would be made.
    if (folder.empty() || folder.back() != u'\\') {
        folder.push_back(u'\\');
    }
    impl_->MakeParents(folder);
}

void TestFiles::CopyFromSource(const std::string& hostFile, std::u16string_view name) {
    // Wine shows the host's root as drive Z: (its default drive mapping).
    std::wstring source = L"Z:";
    for (char c : hostFile) {
        // "/src/data/x.ini" becomes "Z:\\src\\data\\x.ini". Going through unsigned char keeps
        // bytes from 0x80 up from being sign-extended.
        source.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    impl_->MakeParents(name);
    std::wstring path = Wide(impl_->folder) + Wide(name);
    // FALSE lets the copy replace an existing file.
    if (!CopyFileW(source.c_str(), path.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy " << hostFile << " (error " << GetLastError() << ")";
        return;
    }
    impl_->Remember(path);
}

std::u16string SetCurrentFolder(std::u16string_view folder) {
    wchar_t previous[MAX_PATH] = {};
    DWORD n = GetCurrentDirectoryW(MAX_PATH, previous);
    // On success n is the length without the terminator. A folder too long for the buffer gives
    // the size needed instead, which is no valid length here; that case and a failure (0) both
    // answer an empty text.
    std::u16string before = Utf16(std::wstring_view(previous, n < MAX_PATH ? n : 0));
    if (!before.empty() && before.back() == u'\\') {
        before.pop_back();
    }
    if (!SetCurrentDirectoryW(Wide(folder).c_str())) {
        ADD_FAILURE() << "cannot make the current folder (error " << GetLastError() << ")";
    }
    return before;
}

} // namespace harness
