#include "shell/Application.h"

#include "devices/CKVD71A9.h"
#include "platform/windows.h"

SafeLibrarySearch::SafeLibrarySearch() {
    ExcludeCurrentFolderFromDllSearch();
}

Application::Application()
    : trace(kTracePrefix, 1, kProductKeyPath, u"DebugLevel"),
      taskbarCreatedMessage(win::RegisterWindowMessageW(u"TaskbarCreated")) {}
