/*
 * Constructs the shared record; the settings manager receives pointers to the trace and policy
 * watch, both declared before it.
 */
#include "shell/Application.h"

#include "platform/windows.h"
#include "support/LibrarySearch.h"

SafeLibrarySearch::SafeLibrarySearch() {
    RestrictLibrarySearch();
}

Application::Application()
    : trace(kTracePrefix, 1, kProductKeyPath, u"DebugLevel"),
      taskbarCreatedMessage(win::RegisterWindowMessageW(u"TaskbarCreated")),
      settings(&trace, &policyWatch) {}
