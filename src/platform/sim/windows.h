// The window manager of the simulated machine: window classes and windows of this process,
// stand-in windows of other processes (a resident copy, the shock-sensor utility) that answer
// through a handler, registered messages, this thread's message queue, and timers on the virtual
// clock. Waiting for a message costs no real time: when nothing is queued, the clock moves on to
// the next timer, or the idle hook (a test or scenario) decides what happens next.
#pragma once

#include "platform/sim/text.h"
#include "platform/windows.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class Clock;

inline constexpr win::DWORD kThisProcessId = 0x1F00;
inline constexpr win::DWORD kThisThreadId = 0x1F04;

using ForeignHandler = std::function<win::LRESULT(win::UINT, win::WPARAM, win::LPARAM)>;

struct Window {
    win::HWND hwnd = nullptr;
    std::u16string className;
    std::u16string title;
    win::DWORD style = 0;
    win::DWORD exStyle = 0;
    win::RECT rect{0, 0, 0, 0}; // on the screen
    bool visible = false;
    bool needsPaint = false; // WM_PAINT comes once the queue is empty
    // What its painting drew, the last paint's only: each filled rectangle's colour, and each
    // polygon's and line's points.
    struct Drawn {
        bool polygon = false; // else a line (a filled rectangle has the two corners)
        bool fill = false;
        win::DWORD colour = 0;
        std::vector<win::POINT> points;
    };
    std::vector<Drawn> drawn;
    win::DWORD processId = kThisProcessId;
    win::DWORD threadId = kThisThreadId;
    win::WNDPROC proc = nullptr;    // windows of this process
    ForeignHandler handler;         // stand-in windows of other processes
    std::vector<win::MSG> received; // what other processes' windows were sent or posted
    bool alive = true;
    // A window of another process that has stopped answering: SendMessageTimeoutW gives up on
    // it at once with SMTO_ABORTIFHUNG, after its whole time-out without.
    bool hung = false;
    // A window of another process that is busy this long before it answers a sent message (a
    // dialog of its own, a long calibration): SendMessageTimeoutW waits for it within its
    // time-out, and gives up after the time-out when it is longer. Either way it handles it.
    std::uint64_t answerAfterMs = 0;
};

class WindowManager {
public:
    explicit WindowManager(Clock& clock);

    // Stand-in windows of other processes. The handler answers SendMessageW and sees posted
    // messages as well; every message is also kept in the window's `received` list.
    win::HWND AddForeignWindow(std::u16string_view className, std::u16string_view title,
                               win::DWORD processId, ForeignHandler handler = {});
    void CloseForeignWindow(win::HWND window);
    const Window* Get(win::HWND window) const;
    std::vector<const Window*> Windows() const; // alive ones, in order of creation

    // Runs this thread's messages on the virtual clock for the given time: queued messages are
    // dispatched, timers fire when due. Stops early when the quit message has been posted.
    void RunFor(std::uint64_t milliseconds);
    // Dispatches the messages queued now (no timers, no time passes).
    void DispatchPending();
    // The windows, classes, timers and queue of this process vanish, as at its exit.
    void ExitThisProcess();
    bool QuitPosted() const { return quitPosted_; }
    int QuitCode() const { return quitCode_; }
    std::size_t QueueLength() const { return queue_.size(); }

    // Called by GetMessageW when nothing is queued, with the virtual time at which the next
    // timer is due (UINT64_MAX when none). It may post messages or move the clock; it answers
    // false when nothing more will happen. Without a hook the clock moves on to the next timer.
    std::function<bool(std::uint64_t nextTimerDue)> onIdle;
    // The hook is asked before a timer that is due now is delivered, too: what happens from
    // outside at this moment (a user's action) then comes before the tick due at it, even
    // after messages that an earlier action of the same moment posted.
    bool idleBeforeDueTimers = false;
    // GetMessageW found nothing to wait for (no timer, no idle hook) and answered -1.
    bool stalled = false;
    // Whether the window's timer of that id runs.
    bool TimerRunning(win::HWND window, win::UINT_PTR id) const;
    // Every WM_TIMER a timer delivered: each is a wake-up of the thread.
    std::uint64_t timerMessages = 0;
    // The next this many SetTimer calls fail with ERROR_NO_SYSTEM_RESOURCES, as when the
    // desktop's timers or the process's quota of user objects are used up.
    int refusedTimerStarts = 0;

    // The seam's operations.
    win::UINT RegisterMessage(const char16_t* name);
    // PeekMessageW with PM_REMOVE: what GetMessageW would answer now, without waiting.
    bool Peek(win::MSG* msg);
    // MsgWaitForMultipleObjectsEx's wait, always as with MWMO_INPUTAVAILABLE: `signalled`
    // answers the index of a signalled handle or -1; the idle hook runs and the clock moves as
    // in GetMessageW. `count` for input, WAIT_TIMEOUT, or WAIT_FAILED with nothing to wait for.
    win::DWORD WaitForInputOrSignal(win::DWORD count, const std::function<int()>& signalled,
                                    win::DWORD milliseconds);
    // Whether the thread waits in MsgWaitForMultipleObjectsEx and one of its handles is
    // signalled now: an idle step that did that has woken the loop.
    bool WaitEnds() const { return waitingOn_ != nullptr && (*waitingOn_)() >= 0; }
    win::ATOM RegisterClass(const win::WNDCLASSEXW* windowClass);
    win::HWND Create(const char16_t* className, const char16_t* title, win::DWORD style,
                     void* param, win::DWORD exStyle = 0, win::RECT rect = {0, 0, 0, 0});
    // Shown or hidden; showing activates (the window comes to the foreground) unless the
    // command is SW_SHOWNOACTIVATE. The previous visibility.
    bool Show(win::HWND window, int command);
    bool Place(win::HWND window, const win::RECT& rect);
    bool Invalidate(win::HWND window);
    Window* Mutable(win::HWND window) { return Lookup(window); }
    // A click of the left button (a tap of the pen or a finger, promoted to the mouse) at that
    // point of the screen, as Windows delivers it: WM_MOUSEACTIVATE to the visible window of
    // this process under it (topmost first), which comes to the foreground unless it answers
    // MA_NOACTIVATE or MA_NOACTIVATEANDEAT, then, unless eaten, WM_LBUTTONDOWN and
    // WM_LBUTTONUP at the client point, queued. Null when no window of ours is there.
    win::HWND Click(win::POINT at);
    // The screen's DPI (GetDeviceCaps LOGPIXELSX and LOGPIXELSY).
    int dpi = 96;
    // The brushes and pens alive (GDI objects: each must be deleted), by handle: whether a
    // pen, and the colour.
    struct GdiObject {
        bool pen = false;
        win::DWORD colour = 0;
    };
    std::map<std::uintptr_t, GdiObject> gdiObjects;
    std::uintptr_t nextGdiObject = 0x7A000;
    bool Destroy(win::HWND window);
    win::HWND Find(const char16_t* className, const char16_t* title) const;
    bool Post(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT Send(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT SendTimeout(win::HWND window, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam, win::UINT flags, win::UINT timeoutMs,
                             win::ULONG_PTR* result);
    void SetHung(win::HWND window, bool hung);
    void SetAnswerAfter(win::HWND window, std::uint64_t milliseconds);
    win::BOOL GetMessage(win::MSG* msg);
    win::LRESULT Dispatch(const win::MSG& msg);
    void PostQuit(int code);
    win::UINT_PTR StartTimer(win::HWND window, win::UINT_PTR id, win::UINT elapse);
    bool StopTimer(win::HWND window, win::UINT_PTR id);

private:
    struct Timer {
        win::HWND hwnd;
        win::UINT_PTR id;
        win::UINT elapse;
        std::uint64_t due;
    };

    Window* Lookup(win::HWND window);
    Window* LookupOrFail(win::HWND window); // nullptr with ERROR_INVALID_WINDOW_HANDLE set
    bool NextReady(win::MSG* msg);          // a queued message, or a due timer
    const std::function<int()>* waitingOn_ = nullptr;
    std::uint64_t NextTimerDue() const;
    win::MSG Make(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) const;

    Clock& clock_;
    std::map<std::u16string, win::UINT, NoCaseLess> messages_;
    std::map<std::u16string, win::WNDCLASSEXW, NoCaseLess> classes_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::deque<win::MSG> queue_;
    std::vector<Timer> timers_;
    bool quitPosted_ = false;
    int quitCode_ = 0;
    std::uintptr_t nextHandle_ = 0x10010;
};

} // namespace sim
