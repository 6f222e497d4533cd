#include "devices/CKVD71A9.h"

#include "cclib/CcRegistry.h"
#include "cclib/CcStringPath.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "support/LibrarySearch.h"

namespace {

constexpr const win::WCHAR* kLibraryKey = u"SOFTWARE\\Korvane\\KVD71A9";
// The system folder and a bare name of the longest path the key may give.
constexpr int kFullPathSize = 260 + 1 + CKVD71A9::kMaxPathLength + 1;

// An exported address, as the caller's function type.
template <typename F>
void Bind(win::HMODULE module, const char* name, F& entry) {
    entry = reinterpret_cast<F>(reinterpret_cast<void (*)()>(win::GetProcAddress(module, name)));
}

} // namespace

CKVD71A9::~CKVD71A9() {
    if (libraryModule != nullptr) {
        win::FreeLibrary(libraryModule);
        libraryModule = nullptr;
    }
    libraryPath.reset();
}

int CKVD71A9::ReadLibraryPath() {
    libraryPath.reset();
    CcRegistry key;
    if (!key.Open(win::HKEY_LOCAL_MACHINE, kLibraryKey, win::KEY_READ)) {
        return 0;
    }
    CcStringPath path = key.QueryString(u"InstPath");
    path.AddBackslash();
    CcString name = key.QueryString(u"DllName");
    key.Close();
    // Without a file name the path would name the folder, which LoadLibraryW would turn into
    // "<folder>\.dll".
    if (name.GetLength() == 0) {
        return 0;
    }
    path.Append(name.GetLength(), name);
    int length = path.GetLength();
    if (length < 1 || length > kMaxPathLength) {
        return 0;
    }
    libraryPath = std::make_unique<win::WCHAR[]>(static_cast<std::size_t>(length) + 1);
    win::StringCchCopyW(libraryPath.get(), static_cast<win::SIZE_T>(length) + 1, path);
    return 1;
}

bool CKVD71A9::RequiredBound() const {
    return GetVersionInfo != nullptr && GetECDevInfo != nullptr && ReadECDevAS != nullptr &&
           WriteECDevAS != nullptr && RegisterNotifyWindowForECDevAS != nullptr &&
           UnRegisterNotifyWindowForECDevAS != nullptr;
}

int CKVD71A9::Load() {
    if (libraryModule != nullptr) {
        // Loaded before: usable only if it was bound then.
        return RequiredBound() ? 1 : 0;
    }
    if (libraryPath == nullptr && (ReadLibraryPath() == 0 || libraryPath == nullptr)) {
        return 0;
    }
    // A bare "DllName" (no "InstPath") is taken from the system folder by its full path, never
    // from the loader's search order with its current folder and PATH.
    win::WCHAR fullPath[kFullPathSize];
    if (!LibraryFullPath(libraryPath.get(), fullPath, kFullPathSize)) {
        return 0;
    }
    win::DWORD attributes = win::GetFileAttributesW(fullPath);
    if (attributes == win::INVALID_FILE_ATTRIBUTES || attributes == 0) {
        return 0;
    }
    // Its own folder is searched for the libraries it needs (a maker's may bring one).
    libraryModule = LoadLibraryWithItsFolder(fullPath);
    if (libraryModule == nullptr) {
        return 0;
    }
    Bind(libraryModule, "GetVersionInfo", GetVersionInfo);
    Bind(libraryModule, "GetECDevInfo", GetECDevInfo);
    Bind(libraryModule, "ReadECDevAS", ReadECDevAS);
    Bind(libraryModule, "WriteECDevAS", WriteECDevAS);
    Bind(libraryModule, "RegisterNotifyWindowForECDevAS", RegisterNotifyWindowForECDevAS);
    Bind(libraryModule, "UnRegisterNotifyWindowForECDevAS", UnRegisterNotifyWindowForECDevAS);
    Bind(libraryModule, "GetCurrentSwitchStatus", GetCurrentSwitchStatus);
    Bind(libraryModule, "GetAntennaGainControlInfo", GetAntennaGainControlInfo);
    Bind(libraryModule, "SetAntennaGainControl", SetAntennaGainControl);
    Bind(libraryModule, "GetAntennaGainControl", GetAntennaGainControl);
    return RequiredBound() ? 1 : 0;
}
