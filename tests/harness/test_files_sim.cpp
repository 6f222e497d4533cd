// The sim side of TestFiles: a fresh host folder mounted at the Windows folder.
#include "test_files.h"

#include "platform/sim/machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace harness {

namespace fs = std::filesystem;

namespace {

fs::path FreshHostFolder() {
    static unsigned counter = 0;
    // The process id separates test programs that run at the same time, the counter the folders
    // within one program.
    fs::path folder = fs::temp_directory_path() / ("orientix-test-" + std::to_string(getpid()) +
                                                   "-" + std::to_string(++counter));
    // Process ids are reused, so a folder of this name may be left from an earlier run that ended
    // without cleaning up.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The host separates folders with "/": "German\\setting.ini" becomes "German/setting.ini". Without
// this, a Linux host would take the whole name as one file name.
fs::path HostRelative(std::u16string_view name) {
    std::u16string slashed(name);
    for (char16_t& c : slashed) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    return fs::path(sim::ToUtf8(slashed));
}

} // namespace

struct TestFiles::Impl {
    std::u16string folder;
    fs::path host;

    // The error_code overload reports failure without throwing, which a destructor must not do. A
    // moved-from TestFiles holds no Impl, so the folder is removed once, by the last owner.
    ~Impl() {
        std::error_code ec;
        fs::remove_all(host, ec);
    }
};

std::u16string ExecutableFolder() {
    return sim::FolderOf(sim::Machine::Current().files.executablePath) + u"\\";
}

TestFiles::TestFiles(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    // Both factories fill in folder and host before they come here. The mount goes to the machine
    // that is current now, so a TestFiles has to be made after the test's machine exists.
    sim::Machine::Current().files.Mount(impl_->folder, impl_->host);
}
TestFiles::TestFiles(TestFiles&&) noexcept = default;
TestFiles::~TestFiles() = default;

TestFiles TestFiles::InProgramFolder() {
    auto impl = std::make_unique<Impl>();
    // Read once, here: changing the machine's executable path later does not move this folder.
    impl->folder = ExecutableFolder();
    impl->host = FreshHostFolder();
    return TestFiles(std::move(impl));
}

TestFiles TestFiles::InTempFolder() {
    static unsigned counter = 0;
    auto impl = std::make_unique<Impl>();
    // The name only has to be unique on the simulated machine, so a counter is enough; the first
    // is "orientix-test-1". The host folder behind it gets its name from FreshHostFolder and need
    // not match.
    impl->folder = u"C:\\Users\\User\\AppData\\Local\\Temp\\orientix-test-" +
                   sim::FromUtf8(std::to_string(++counter)) + u"\\";
    impl->host = FreshHostFolder();
    return TestFiles(std::move(impl));
}

const std::u16string& TestFiles::Folder() const {
    return impl_->folder;
}

std::u16string TestFiles::Path(std::u16string_view name) const {
    return impl_->folder + std::u16string(name);
}

void TestFiles::Write(std::u16string_view name, std::string_view bytes) {
    fs::path file = impl_->host / HostRelative(name);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!out) {
        ADD_FAILURE() << "cannot write " << file;
    }
}

void TestFiles::MakeFolder(std::u16string_view name) {
    fs::create_directories(impl_->host / HostRelative(name));
}

void TestFiles::CopyFromSource(const std::string& hostFile, std::u16string_view name) {
    fs::path file = impl_->host / HostRelative(name);
    fs::create_directories(file.parent_path());
    std::error_code ec;
    // An existing target is replaced, as Write does. The error_code turns a failure into a test
    // failure with its reason instead of an exception.
    fs::copy_file(hostFile, file, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        ADD_FAILURE() << "cannot copy " << hostFile << ": " << ec.message();
    }
}

std::u16string SetCurrentFolder(std::u16string_view folder) {
    // A reference into the machine, so the assignment below changes its current folder; the old
    // value must be copied out first.
    std::u16string& current = sim::Machine::Current().files.currentFolder;
    std::u16string previous = current;
    // The machine's folder is kept without the trailing backslash, while Folder() answers one with
    // it: "C:\\Temp\\" is stored as "C:\\Temp".
    if (!folder.empty() && folder.back() == u'\\') {
        folder.remove_suffix(1);
    }
    current = std::u16string(folder);
    return previous;
}

} // namespace harness
