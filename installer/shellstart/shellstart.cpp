// ShellStart.exe <file>: opens the file ("open", as a double-click does) through the desktop
// shell of the signed-in user, so that what it starts runs as that user, not elevated, whatever
// account and elevation ShellStart itself has. The installer runs it at the end of an
// interactive install to start Orientix and to show the guide: an installer elevated over the
// shoulder (a standard user typing an administrator's credentials) runs as the administrator,
// and what it started itself would too.
//
// It asks the running shell (the desktop's window in the shell's window list) for its automation
// object and has that object's ShellExecute start the file, in the shell's own process. With no
// shell running in the session (the system account, a service's session, a sign-in screen)
// nothing is started.
//
// It is shipped inside the installer, no part of Orientix, so it talks to Windows directly.
//
// Exit codes: 0 handed to the shell, 1 bad arguments, 2 no shell running, 3 the shell refused.
#include <windows.h>

#include <exdisp.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

namespace {

constexpr int kStarted = 0;
constexpr int kBadArguments = 1;
constexpr int kNoShell = 2;
constexpr int kRefused = 3;

// Releases a COM interface pointer when it goes out of scope.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p_ != nullptr) {
            p_->Release();
        }
    }
    T** Out() { return &p_; }
    void** OutVoid() { return reinterpret_cast<void**>(&p_); }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

// The automation object of the desktop shell's folder view, or nullptr when no shell runs.
HRESULT DesktopShell(IShellDispatch2** shell) {
    Ref<IShellWindows> windows;
    HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                  IID_IShellWindows, windows.OutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT location;
    VariantInit(&location);
    VARIANT root;
    VariantInit(&root);
    long window = 0;
    Ref<IDispatch> desktop;
    hr = windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                               desktop.Out());
    if (hr != S_OK || desktop.Get() == nullptr) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    Ref<IServiceProvider> services;
    if (FAILED(hr = desktop->QueryInterface(IID_IServiceProvider, services.OutVoid()))) {
        return hr;
    }
    Ref<IShellBrowser> browser;
    if (FAILED(hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                           browser.OutVoid()))) {
        return hr;
    }
    Ref<IShellView> view;
    if (FAILED(hr = browser->QueryActiveShellView(view.Out()))) {
        return hr;
    }
    Ref<IDispatch> background;
    if (FAILED(hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.OutVoid()))) {
        return hr;
    }
    Ref<IShellFolderViewDual> folderView;
    if (FAILED(hr = background->QueryInterface(IID_IShellFolderViewDual, folderView.OutVoid()))) {
        return hr;
    }
    Ref<IDispatch> application;
    if (FAILED(hr = folderView->get_Application(application.Out()))) {
        return hr;
    }
    return application->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(shell));
}

int Start(const wchar_t* file) {
    IShellDispatch2* shell = nullptr;
    if (FAILED(DesktopShell(&shell)) || shell == nullptr) {
        return kNoShell;
    }
    BSTR name = SysAllocString(file);
    VARIANT none;
    VariantInit(&none);
    VARIANT verb;
    VariantInit(&verb);
    verb.vt = VT_BSTR;
    verb.bstrVal = SysAllocString(L"open");
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    HRESULT hr = name != nullptr && verb.bstrVal != nullptr
                     ? shell->ShellExecute(name, none, none, verb, show)
                     : E_OUTOFMEMORY;
    VariantClear(&verb);
    SysFreeString(name);
    shell->Release();
    return SUCCEEDED(hr) ? kStarted : kRefused;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2 || argv[1][0] == L'\0') {
        return kBadArguments;
    }
    int result = kNoShell;
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        result = Start(argv[1]);
        CoUninitialize();
    }
    LocalFree(argv);
    return result;
}
