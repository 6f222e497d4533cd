// Kernel objects of the simulated machine: named mutexes of the logon session, processes, and
// this process's handles to them. Other processes are scripted stand-ins (a resident copy of the
// program, the help launcher it starts): each may own windows and mutexes, and ends when asked
// (after a delay), at a set time, or never. Waits run on the virtual clock.
//
// The machine runs one process of the system at a time: "this process". When it exits
// (Machine::ExitThisProcess) its handles are closed and the mutexes it owned are abandoned, so
// the next start on the same machine finds the session as Windows would leave it.
#pragma once

#include "platform/process.h"
#include "platform/sim/windows.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class Clock;
class FileSystem;

inline constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

struct Process {
    win::DWORD id = 0;
    std::u16string commandLine;
    // What CreateProcessW was given, for processes that this process started.
    std::u16string applicationName;
    std::u16string currentDirectory;
    win::DWORD creationFlags = 0;
    bool inheritHandles = false;
    bool environmentGiven = false;
    win::DWORD startupInfoSize = 0;
    win::DWORD startupInfoFlags = 0;

    bool running = true;
    win::DWORD exitCode = win::STILL_ACTIVE;
    std::uint64_t endsAt = kNever; // the virtual time at which it ends by itself
    // How long after a request to end (WM_CLOSE, WM_DESTROY or WM_QUIT at one of its windows) it
    // ends; negative: it never does.
    std::int64_t endDelayMs = 0;
    bool refusesOpen = false; // OpenProcess answers ERROR_ACCESS_DENIED
};

class KernelObjects {
public:
    KernelObjects(Clock& clock, WindowManager& windows, FileSystem& files);
    KernelObjects(const KernelObjects&) = delete;
    KernelObjects& operator=(const KernelObjects&) = delete;

    // --- this process ---
    // What GetCommandLineW answers.
    std::u16string commandLine = u"\"C:\\Program Files\\Korvane\\Orientix\\orientix.exe\"";
    std::size_t OpenHandleCount() const { return handles_.size(); }
    // Closes every handle of this process; the mutexes it owned are abandoned.
    void ExitThisProcess();

    // --- named mutexes ---
    // The next attempts to create a mutex fail with ERROR_ACCESS_DENIED, as when a mutex of
    // that name was created by another user with a restrictive descriptor.
    int mutexAccessDenied = 0;
    // Every later attempt fails with this error (0: none).
    win::DWORD mutexFailure = 0;
    // The virtual time of every CreateMutexW.
    std::vector<std::uint64_t> mutexAttempts;

    bool MutexExists(std::u16string_view name) const;
    // The process that owns the mutex now (0: nobody).
    win::DWORD MutexOwner(std::u16string_view name) const;
    // Another process created the mutex and owns it until it ends.
    void HoldMutex(std::u16string_view name, win::DWORD processId);

    // --- other processes ---
    // A stand-in process, running; see Process for how it ends.
    Process& AddProcess(std::u16string_view commandLine);
    Process* FindProcess(win::DWORD processId);
    // A window of a stand-in process. Messages go to the handler as for any foreign window; a
    // WM_CLOSE, WM_DESTROY or WM_QUIT also asks the process to end.
    win::HWND AddWindow(win::DWORD processId, std::u16string_view className,
                        std::u16string_view title, ForeignHandler handler = {});
    // Ends it now: its windows close, the mutexes it held are released.
    void EndProcess(win::DWORD processId, win::DWORD exitCode);
    // The processes that CreateProcessW started, in order.
    std::vector<const Process*> Started() const;

    // --- the seam's operations ---
    win::HANDLE CreateMutex(bool initialOwner, const char16_t* name);
    bool ReleaseMutex(win::HANDLE mutex);
    win::HANDLE OpenProcess(win::DWORD access, win::DWORD processId);
    win::DWORD Wait(win::HANDLE object, win::DWORD milliseconds);
    bool ExitCodeOf(win::HANDLE process, win::DWORD* exitCode);
    bool CreateProcess(const char16_t* applicationName, char16_t* commandLine, bool inherit,
                       win::DWORD flags, const void* environment, const char16_t* currentDirectory,
                       const win::STARTUPINFOW* startupInfo, win::PROCESS_INFORMATION* info);
    win::HANDLE CreateEvent(bool manualReset, bool initialState);
    bool SetEvent(win::HANDLE event);
    bool ResetEvent(win::HANDLE event);
    // Whether the event is signalled now (false for anything but an event).
    bool IsSignalled(win::HANDLE event) const;
    bool Owns(win::HANDLE handle) const { return handles_.count(handle) != 0; }
    bool Close(win::HANDLE handle);

private:
    // SetEvent and ResetEvent: the event's state, false for anything but an event.
    bool SetSignalled(win::HANDLE event, bool signalled);
    struct Mutex {
        std::u16string name;  // empty: unnamed
        win::DWORD owner = 0; // process id
        int recursion = 0;
        bool abandoned = false;          // its owner ended without releasing it
        int handles = 0;                 // of this process
        std::vector<win::DWORD> holders; // other processes with a handle to it
    };
    struct Event {
        bool manualReset = false;
        bool signalled = false;
    };
    enum class Kind { Mutex, Process, Thread, Event };
    struct Entry {
        Kind kind;
        Mutex* mutex = nullptr;
        win::DWORD processId = 0;
        std::shared_ptr<Event> event = nullptr;
    };

    void EndDueProcesses();
    void RequestEnd(win::DWORD processId);
    void Abandon(win::DWORD processId);
    void DropIfUnused(Mutex* mutex);
    Mutex* FindMutex(std::u16string_view name);
    const Mutex* FindMutex(std::u16string_view name) const;
    win::HANDLE NewHandle(Entry entry);
    win::DWORD WaitForProcess(Process& process, win::DWORD milliseconds);

    Clock& clock_;
    WindowManager& windows_;
    FileSystem& files_;
    std::vector<std::unique_ptr<Mutex>> mutexes_;
    std::vector<std::unique_ptr<Process>> processes_;
    std::vector<win::DWORD> started_;
    std::map<win::HANDLE, Entry> handles_;
    std::uintptr_t nextHandle_ = 0x60010;
    win::DWORD nextProcessId_ = 0x2000;
};

} // namespace sim
