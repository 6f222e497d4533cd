/*
 * Keeps the mutexes, events, processes and handle table of the simulated machine, and answers
 * waits by advancing the virtual clock instead of blocking. Each handle maps to an Entry that
 * points to a mutex, shares an event or carries a process id, and the win functions at the end
 * forward to the current Machine's tables. A process with an end time is not ended by a timer:
 * operations such as CreateMutex, OpenProcess and Wait first call EndDueProcesses, so that they
 * see the state as of now. EndProcess then closes its windows, abandons the mutexes it owned and
 * drops those nobody refers to any more.
 */
#include "platform/sim/kernel_objects.h"

#include "platform/errors.h"
#include "platform/sim/clock.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"
#include "platform/sync.h"

#include <algorithm>

namespace sim {

namespace {

// "Local\Foo" and "Foo" thus name the same mutex. The prefix is compared with case, and any other
// prefix, such as "Global\", stays part of the name.
std::u16string_view SessionName(std::u16string_view name) {
    // The session's own namespace, named or not, is the one this machine has.
    constexpr std::u16string_view kLocal = u"Local\\";
    if (name.substr(0, kLocal.size()) == kLocal) {
        name.remove_prefix(kLocal.size());
    }
    return name;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

} // namespace

KernelObjects::KernelObjects(Clock& clock, WindowManager& windows, FileSystem& files)
    : clock_(clock), windows_(windows), files_(files) {}

// --- mutexes ------------------------------------------------------------------------------

KernelObjects::Mutex* KernelObjects::FindMutex(std::u16string_view name) {
    for (auto& m : mutexes_) {
        // Unnamed mutexes are skipped, so one can never be found and shared by name.
        if (!m->name.empty() && m->name == name) {
            return m.get();
        }
    }
    return nullptr;
}

const KernelObjects::Mutex* KernelObjects::FindMutex(std::u16string_view name) const {
    return const_cast<KernelObjects*>(this)->FindMutex(name);
}

bool KernelObjects::MutexExists(std::u16string_view name) const {
    // Processes whose time has come must end first, or a mutex they held would still seem to
    // exist. The cast is needed because ending them changes the tables.
    const_cast<KernelObjects*>(this)->EndDueProcesses();
    return FindMutex(SessionName(name)) != nullptr;
}

win::DWORD KernelObjects::MutexOwner(std::u16string_view name) const {
    const_cast<KernelObjects*>(this)->EndDueProcesses();
    const Mutex* m = FindMutex(SessionName(name));
    return m == nullptr ? 0 : m->owner;
}

// Adds the process as a holder even if somebody else owns the mutex; ownership is taken only when
// it is free. The name is stored without its "Local\" prefix, as FindMutex is given it.
void KernelObjects::HoldMutex(std::u16string_view name, win::DWORD processId) {
    Mutex* m = FindMutex(SessionName(name));
    if (m == nullptr) {
        mutexes_.push_back(std::make_unique<Mutex>());
        m = mutexes_.back().get();
        m->name = std::u16string(SessionName(name));
    }
    m->holders.push_back(processId);
    if (m->owner == 0) {
        m->owner = processId;
        m->recursion = 1;
    }
}

// A mutex lives as long as this process has a handle to it or another process holds it. The object
// is destroyed here, so the caller must not use the pointer afterwards.
void KernelObjects::DropIfUnused(Mutex* mutex) {
    if (mutex->handles == 0 && mutex->holders.empty()) {
        std::erase_if(mutexes_, [&](const std::unique_ptr<Mutex>& m) { return m.get() == mutex; });
    }
}

// Frees the mutexes the process owned and marks them, so that the next successful Wait answers
// WAIT_ABANDONED. Recursion goes back to 0 because Wait counts up from there.
void KernelObjects::Abandon(win::DWORD processId) {
    for (auto& m : mutexes_) {
        if (m->owner == processId) {
            m->owner = 0;
            m->recursion = 0;
            m->abandoned = true;
        }
    }
}

// Handle values rise by 4 (0x60010, 0x60014, ...) and are not given out again after a close, so a
// stale handle is recognised as invalid.
win::HANDLE KernelObjects::NewHandle(Entry entry) {
    auto handle = reinterpret_cast<win::HANDLE>(nextHandle_);
    nextHandle_ += 4;
    handles_.emplace(handle, entry);
    return handle;
}

win::HANDLE KernelObjects::CreateMutex(bool initialOwner, const char16_t* name) {
    EndDueProcesses();
    // Recorded before the failure checks, so refused attempts are listed too.
    mutexAttempts.push_back(clock_.Now());
    // A countdown: with 2, the next two calls are denied and the third goes on to the mutexFailure
    // check.
    if (mutexAccessDenied > 0) {
        --mutexAccessDenied;
        win::SetLastError(win::ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (mutexFailure != 0) {
        win::SetLastError(mutexFailure);
        return nullptr;
    }
    std::u16string_view wanted = name == nullptr ? std::u16string_view() : SessionName(name);
    if (!wanted.empty()) {
        // An existing mutex yields a valid handle, but initialOwner has no effect: the caller sees
        // ERROR_ALREADY_EXISTS and must wait on the handle to become owner.
        if (Mutex* existing = FindMutex(wanted)) {
            ++existing->handles;
            win::HANDLE handle = NewHandle({Kind::Mutex, existing, 0});
            win::SetLastError(win::ERROR_ALREADY_EXISTS);
            return handle;
        }
    }
    mutexes_.push_back(std::make_unique<Mutex>());
    Mutex* m = mutexes_.back().get();
    m->name = std::u16string(wanted);
    m->handles = 1;
    if (initialOwner) {
        m->owner = kThisProcessId;
        m->recursion = 1;
    }
    // Both outcomes return a handle, so the error must be cleared for a caller to tell a new mutex
    // from an existing one.
    win::SetLastError(0);
    return NewHandle({Kind::Mutex, m, 0});
}

// Each release undoes one acquisition: at recursion 2 the first call leaves this process the owner
// and the second frees the mutex. Ownership is checked by process, not by thread.
bool KernelObjects::ReleaseMutex(win::HANDLE mutex) {
    auto it = handles_.find(mutex);
    if (it == handles_.end() || it->second.kind != Kind::Mutex) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return false;
    }
    Mutex* m = it->second.mutex;
    if (m->owner != kThisProcessId) {
        win::SetLastError(win::ERROR_NOT_OWNER);
        return false;
    }
    if (--m->recursion == 0) {
        m->owner = 0;
    }
    return true;
}

// --- processes ----------------------------------------------------------------------------

Process& KernelObjects::AddProcess(std::u16string_view commandLine) {
    auto p = std::make_unique<Process>();
    p->id = nextProcessId_;
    nextProcessId_ += 4;
    p->commandLine = std::u16string(commandLine);
    processes_.push_back(std::move(p));
    // The reference stays valid when more processes are added, since the vector holds pointers.
    // Ended processes stay in the list, which keeps their exit code readable.
    return *processes_.back();
}

Process* KernelObjects::FindProcess(win::DWORD processId) {
    for (auto& p : processes_) {
        if (p->id == processId) {
            return p.get();
        }
    }
    return nullptr;
}

win::HWND KernelObjects::AddWindow(win::DWORD processId, std::u16string_view className,
                                   std::u16string_view title, ForeignHandler handler) {
    return windows_.AddForeignWindow(
        className, title, processId,
        [this, processId, handler = std::move(handler)](win::UINT message, win::WPARAM wParam,
                                                        win::LPARAM lParam) -> win::LRESULT {
            // The handler runs before the end is requested, so it still finds its process running.
            // With a delay of 0 the process has ended by the time the message returns. The lambda
            // captures this, so the window must not get messages after this object is gone.
            win::LRESULT result = handler ? handler(message, wParam, lParam) : 0;
            if (message == win::WM_CLOSE || message == win::WM_DESTROY || message == win::WM_QUIT) {
                RequestEnd(processId);
            }
            return result;
        });
}

void KernelObjects::RequestEnd(win::DWORD processId) {
    Process* p = FindProcess(processId);
    if (p == nullptr || !p->running || p->endDelayMs < 0) {
        return;
    }
    if (p->endDelayMs == 0) {
        EndProcess(processId, 0);
        return;
    }
    // The earlier time wins, so repeated requests don't postpone the end: with a delay of 500, a
    // request at 1000 sets 1500, and another at 1200 would give 1700 but leaves 1500.
    p->endsAt = std::min(p->endsAt, clock_.Now() + static_cast<std::uint64_t>(p->endDelayMs));
}

void KernelObjects::EndProcess(win::DWORD processId, win::DWORD exitCode) {
    Process* p = FindProcess(processId);
    if (p == nullptr || !p->running) {
        return;
    }
    // Cleared before the windows are closed, so that a call that leads back here for the same
    // process returns at once.
    p->running = false;
    p->exitCode = exitCode;
    for (const Window* w : windows_.Windows()) {
        if (w->processId == processId) {
            windows_.CloseForeignWindow(w->hwnd);
        }
    }
    Abandon(processId);
    // The mutexes are collected first because DropIfUnused erases from mutexes_, which would
    // invalidate a loop running over it.
    std::vector<Mutex*> held;
    for (auto& m : mutexes_) {
        if (std::erase(m->holders, processId) != 0) {
            held.push_back(m.get());
        }
    }
    for (Mutex* m : held) {
        DropIfUnused(m);
    }
}

void KernelObjects::EndDueProcesses() {
    for (auto& p : processes_) {
        // The end time itself counts as due. A process that ends this way gets exit code 0.
        if (p->running && p->endsAt <= clock_.Now()) {
            EndProcess(p->id, 0);
        }
    }
}

std::vector<const Process*> KernelObjects::Started() const {
    std::vector<const Process*> out;
    for (win::DWORD id : started_) {
        out.push_back(const_cast<KernelObjects*>(this)->FindProcess(id));
    }
    return out;
}

win::HANDLE KernelObjects::OpenProcess(win::DWORD access, win::DWORD processId) {
    EndDueProcesses();
    if (processId == kThisProcessId) {
        return NewHandle({Kind::Process, nullptr, processId});
    }
    Process* p = FindProcess(processId);
    // An ended process can be opened only while this process still has a process or thread handle
    // to it. Event entries carry id 0, which matches no added process, as those ids start at
    // 0x2000.
    bool held = std::any_of(handles_.begin(), handles_.end(), [&](const auto& h) {
        return h.second.kind != Kind::Mutex && h.second.processId == processId;
    });
    if (p == nullptr || (!p->running && !held)) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (p->refusesOpen || access == 0) {
        win::SetLastError(win::ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return NewHandle({Kind::Process, nullptr, processId});
}

// Jumps the clock to the end of the process if that falls within the time-out. At 1000 with an end
// at 1500, a wait of 800 advances 500 and succeeds, while a wait of 300 advances to 1300 and times
// out. Excluding kNever keeps an infinite wait from running the clock to its maximum.
win::DWORD KernelObjects::WaitForProcess(Process& p, win::DWORD milliseconds) {
    if (p.running && p.endsAt != kNever &&
        (milliseconds == win::INFINITE || p.endsAt <= clock_.Now() + milliseconds)) {
        // The times are unsigned: without this test an end already past would wrap to a huge
        // advance.
        if (p.endsAt > clock_.Now()) {
            clock_.Advance(p.endsAt - clock_.Now());
        }
        EndProcess(p.id, 0);
    }
    if (!p.running) {
        return win::WAIT_OBJECT_0;
    }
    if (milliseconds == win::INFINITE) {
        // Nothing will ever end it: on Windows the caller would hang here.
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return win::WAIT_FAILED;
    }
    clock_.Advance(milliseconds);
    return win::WAIT_TIMEOUT;
}

win::HANDLE KernelObjects::CreateEvent(bool manualReset, bool initialState) {
    Entry entry{Kind::Event};
    // Wait works on a copy of the Entry; sharing the Event lets it clear the signal for the handle
    // table as well.
    entry.event = std::make_shared<Event>(Event{manualReset, initialState});
    return NewHandle(entry);
}

bool KernelObjects::SetEvent(win::HANDLE event) {
    return SetSignalled(event, true);
}

bool KernelObjects::ResetEvent(win::HANDLE event) {
    return SetSignalled(event, false);
}

bool KernelObjects::SetSignalled(win::HANDLE event, bool signalled) {
    auto it = handles_.find(event);
    if (it == handles_.end() || it->second.kind != Kind::Event) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return false;
    }
    it->second.event->signalled = signalled;
    return true;
}

bool KernelObjects::IsSignalled(win::HANDLE event) const {
    auto it = handles_.find(event);
    return it != handles_.end() && it->second.kind == Kind::Event && it->second.event->signalled;
}

win::DWORD KernelObjects::Wait(win::HANDLE object, win::DWORD milliseconds) {
    EndDueProcesses();
    auto it = handles_.find(object);
    if (it == handles_.end()) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return win::WAIT_FAILED;
    }
    Entry entry = it->second;
    if (entry.kind == Kind::Event) {
        if (entry.event->signalled) {
            // An auto-reset event is used up by one successful wait, so the next wait finds it
            // unsignalled. A manual-reset event stays signalled until ResetEvent.
            if (!entry.event->manualReset) {
                entry.event->signalled = false;
            }
            return win::WAIT_OBJECT_0;
        }
        // Nothing else runs while this process waits: nobody could signal it.
        if (milliseconds == win::INFINITE) {
            win::SetLastError(win::ERROR_INVALID_HANDLE);
            return win::WAIT_FAILED;
        }
        clock_.Advance(milliseconds);
        return win::WAIT_TIMEOUT;
    }
    if (entry.kind == Kind::Mutex) {
        Mutex* m = entry.mutex;
        // A mutex that is free or already owned by this process is taken at once, without moving
        // the clock.
        if (m->owner != 0 && m->owner != kThisProcessId) {
            Process* owner = FindProcess(m->owner);
            // HoldMutex accepts an id for which no Process was added. Such an owner has no end to
            // wait for, so the time simply passes.
            if (owner == nullptr) {
                clock_.Advance(milliseconds == win::INFINITE ? 0 : milliseconds);
                return win::WAIT_TIMEOUT;
            }
            // The owner lets go only by ending: EndProcess abandons the mutex, so the code below
            // takes it and answers WAIT_ABANDONED. The pointer m survives that, because this
            // process's own handle keeps DropIfUnused from destroying the mutex.
            if (WaitForProcess(*owner, milliseconds) != win::WAIT_OBJECT_0) {
                return win::WAIT_TIMEOUT;
            }
        }
        bool abandoned = m->abandoned;
        // The mark is reported once; later waits answer WAIT_OBJECT_0.
        m->abandoned = false;
        m->owner = kThisProcessId;
        // Goes from 0 to 1 on a first acquisition and higher on nested ones, each of which needs
        // its own ReleaseMutex.
        ++m->recursion;
        return abandoned ? win::WAIT_ABANDONED : win::WAIT_OBJECT_0;
    }
    // This process cannot end while it is itself waiting, so a wait on its own handle can only
    // time out.
    if (entry.processId == kThisProcessId) {
        if (milliseconds == win::INFINITE) {
            win::SetLastError(win::ERROR_INVALID_HANDLE);
            return win::WAIT_FAILED;
        }
        clock_.Advance(milliseconds);
        return win::WAIT_TIMEOUT;
    }
    Process* p = FindProcess(entry.processId);
    return p == nullptr ? win::WAIT_OBJECT_0 : WaitForProcess(*p, milliseconds);
}

bool KernelObjects::ExitCodeOf(win::HANDLE process, win::DWORD* exitCode) {
    EndDueProcesses();
    auto it = handles_.find(process);
    // A thread handle is refused here, although Wait accepts one and treats it as its process.
    if (it == handles_.end() || it->second.kind != Kind::Process || exitCode == nullptr) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return false;
    }
    // OpenProcess hands out a handle to this process without looking for a Process record; when
    // there is none, the answer is STILL_ACTIVE.
    const Process* p = FindProcess(it->second.processId);
    *exitCode = p == nullptr ? win::STILL_ACTIVE : p->exitCode;
    return true;
}

bool KernelObjects::CreateProcess(const char16_t* applicationName, char16_t* commandLine,
                                  bool inherit, win::DWORD flags, const void* environment,
                                  const char16_t* currentDirectory,
                                  const win::STARTUPINFOW* startupInfo,
                                  win::PROCESS_INFORMATION* info) {
    EndDueProcesses();
    if (startupInfo == nullptr || info == nullptr ||
        (applicationName == nullptr && commandLine == nullptr)) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return false;
    }
    // The program: the application name, or the command line's first token (quoted, or up to
    // the first blank); ".exe" is added to a name without extension.
    std::u16string program;
    if (applicationName != nullptr) {
        program = applicationName;
    } else {
        std::u16string_view line(commandLine);
        if (!line.empty() && line.front() == u'"') {
            // For the line "ab" c, quotes included, the closing quote is at 3, so the two
            // characters from position 1 are taken: ab. Without a closing quote the rest of the
            // line is the program.
            std::size_t end = line.find(u'"', 1);
            program = std::u16string(line.substr(
                1, end == std::u16string_view::npos ? std::u16string_view::npos : end - 1));
        } else {
            // An unquoted path ends at its first blank: C:\Program Files\x.exe gives C:\Program,
            // which then becomes C:\Program.exe.
            std::size_t end = 0;
            while (end < line.size() && !IsBlank(line[end])) {
                ++end;
            }
            program = std::u16string(line.substr(0, end));
        }
    }
    std::u16string_view fileName = program;
    // Only the last path component is searched for a dot, so C:\v1.2\tool still becomes
    // C:\v1.2\tool.exe.
    if (std::size_t cut = fileName.find_last_of(u"\\/"); cut != std::u16string_view::npos) {
        fileName.remove_prefix(cut + 1);
    }
    if (fileName.find(u'.') == std::u16string_view::npos) {
        program += u".exe";
    }
    std::u16string found;
    // A bare name is looked up in four folders, and the first match wins: a file next to the
    // executable hides one of the same name in the system folder. A name with a slash or colon is
    // resolved to a single path instead.
    bool bare = program.find_first_of(u"\\/:") == std::u16string::npos;
    std::vector<std::u16string> candidates;
    if (bare) {
        candidates = {JoinPath(FolderOf(files_.executablePath), program),
                      JoinPath(files_.currentFolder, program),
                      JoinPath(files_.systemFolder, program),
                      JoinPath(files_.windowsFolder, program)};
    } else {
        candidates = {files_.FullPath(program)};
    }
    for (const auto& c : candidates) {
        // Folders are passed over, so a directory that happens to be called tool.exe is not
        // started.
        win::DWORD attributes = files_.GetAttributes(c);
        if (attributes != win::INVALID_FILE_ATTRIBUTES &&
            (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0) {
            found = files_.FullPath(c);
            break;
        }
    }
    // This is checked before anything is created, so a failure adds no process and leaves info
    // untouched.
    if (found.empty()) {
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return false;
    }
    Process& p = AddProcess(commandLine != nullptr ? std::u16string_view(commandLine)
                                                   : std::u16string_view(found));
    p.applicationName = found;
    p.currentDirectory = currentDirectory != nullptr ? currentDirectory : files_.currentFolder;
    p.creationFlags = flags;
    p.inheritHandles = inherit;
    p.environmentGiven = environment != nullptr;
    p.startupInfoSize = startupInfo->cb;
    p.startupInfoFlags = startupInfo->dwFlags;
    p.endDelayMs = -1; // it lives until the test ends it
    started_.push_back(p.id);
    // The caller gets two handles and has to close both; either one keeps the process open to
    // OpenProcess after it has ended.
    info->hProcess = NewHandle({Kind::Process, nullptr, p.id});
    info->hThread = NewHandle({Kind::Thread, nullptr, p.id});
    info->dwProcessId = p.id;
    info->dwThreadId = p.id + 4;
    return true;
}

bool KernelObjects::Close(win::HANDLE handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return false;
    }
    // Copied because the erase destroys the table's entry, while the mutex pointer is still
    // needed. Closing a mutex handle doesn't release ownership: if another process holds the
    // mutex, it lives on with this process as owner.
    Entry entry = it->second;
    handles_.erase(it);
    if (entry.kind == Kind::Mutex) {
        --entry.mutex->handles;
        DropIfUnused(entry.mutex);
    }
    return true;
}

void KernelObjects::ExitThisProcess() {
    Abandon(kThisProcessId);
    while (!handles_.empty()) {
        // Close erases the entry, so the first handle is fetched anew on each pass. It cannot fail
        // for a handle taken from the table, which is why the loop ends.
        Close(handles_.begin()->first);
    }
}

} // namespace sim

namespace win {

namespace {
sim::KernelObjects& Kernel() {
    return sim::Machine::Current().kernel;
}
} // namespace

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCWSTR name) {
    sim::SystemCall call;
    return Kernel().CreateMutex(initialOwner != 0, name);
}

BOOL ReleaseMutex(HANDLE mutex) {
    sim::SystemCall call;
    return Kernel().ReleaseMutex(mutex) ? 1 : 0;
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
    sim::SystemCall call;
    return Kernel().OpenProcess(desiredAccess, processId);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    sim::SystemCall call;
    return Kernel().Wait(object, milliseconds);
}

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    sim::SystemCall call;
    // An empty name counts as no name.
    if (name != nullptr && name[0] != 0) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER); // named events are not simulated
        return nullptr;
    }
    return Kernel().CreateEvent(manualReset != 0, initialState != 0);
}

BOOL SetEvent(HANDLE event) {
    sim::SystemCall call;
    return Kernel().SetEvent(event) ? 1 : 0;
}

BOOL ResetEvent(HANDLE event) {
    sim::SystemCall call;
    return Kernel().ResetEvent(event) ? 1 : 0;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
    sim::SystemCall call;
    return Kernel().ExitCodeOf(process, exitCode) ? 1 : 0;
}

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES*,
                    SECURITY_ATTRIBUTES*, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation) {
    sim::SystemCall call;
    return Kernel().CreateProcess(applicationName, commandLine, inheritHandles != 0, creationFlags,
                                  environment, currentDirectory, startupInfo, processInformation)
               ? 1
               : 0;
}

LPWSTR GetCommandLineW() {
    // Points into the string itself: what the caller writes there changes commandLine, and
    // assigning a new command line can leave the pointer dangling.
    return Kernel().commandLine.data();
}

// One CloseHandle for every table of handles: the kernel objects' and the devices'.
BOOL CloseHandle(HANDLE handle) {
    sim::SystemCall call;
    sim::Machine& m = sim::Machine::Current();
    // Ownership is asked first because Close on the kernel table would set ERROR_INVALID_HANDLE
    // for a device's handle.
    if (m.kernel.Owns(handle)) {
        return m.kernel.Close(handle) ? 1 : 0;
    }
    return m.deviceIo.Close(handle) ? 1 : 0;
}

} // namespace win
