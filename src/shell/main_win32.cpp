// orientix.exe. The process-wide objects are one static instance, so that all of them exist
// before the entry point runs and are destroyed, in reverse order, after it has returned.
#include "platform/process.h"
#include "shell/Application.h"
#include "shell/Startup.h"

namespace {
Application theApplication;
} // namespace

// The command line comes from GetCommandLineW, as on every backend, so that the tail is cut by
// one rule everywhere.
extern "C" int wWinMain(win::HINSTANCE instance, win::HINSTANCE, win::LPWSTR, int) {
    return OrientixMain(theApplication, instance, win::GetCommandLineW());
}
