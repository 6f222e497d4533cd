/*
 * Keeps the simulated desktop's windows, message queue and timers, and maps the Win32 window
 * functions onto them. A posted message waits in one queue until GetMessage or Peek takes it, and
 * Dispatch passes it to the window's procedure through Send. Paints and timer messages are never
 * queued: NextReady makes them once the queue is empty. Time is virtual, so a wait with nothing
 * ready runs the onIdle hook or moves the clock to the next timer instead of sleeping. Windows of
 * other processes have handlers, which run as soon as a message is posted or sent.
 */
#include "platform/sim/windows.h"

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/sim/clock.h"
#include "platform/sim/kernel_objects.h"
#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

#include <algorithm>
#include <limits>

namespace sim {

namespace {
constexpr win::DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr win::DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr win::DWORD ERROR_NO_SYSTEM_RESOURCES = 1450;
} // namespace

WindowManager::WindowManager(Clock& clock) : clock_(clock) {}

win::MSG WindowManager::Make(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam) const {
    win::MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // The message time has 32 bits, so it wraps after 2^32 virtual milliseconds while the clock
    // goes on.
    msg.time = static_cast<win::DWORD>(clock_.Now());
    return msg;
}

// Finds live windows only. A destroyed window keeps its entry in windows_ with alive cleared, so
// its handle fails here but Get can still read its last state.
Window* WindowManager::Lookup(win::HWND window) {
    for (auto& w : windows_) {
        if (w->hwnd == window && w->alive) {
            return w.get();
        }
    }
    return nullptr;
}

// For the calls that must report a bad handle: the error code is set here, and callers just return
// their failure value.
Window* WindowManager::LookupOrFail(win::HWND window) {
    Window* w = Lookup(window);
    if (w == nullptr) {
        win::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

// Unlike Lookup this also returns destroyed windows, so a caller that cares must test alive
// itself.
const Window* WindowManager::Get(win::HWND window) const {
    for (const auto& w : windows_) {
        if (w->hwnd == window) {
            return w.get();
        }
    }
    return nullptr;
}

std::vector<const Window*> WindowManager::Windows() const {
    std::vector<const Window*> alive;
    for (const auto& w : windows_) {
        if (w->alive) {
            alive.push_back(w.get());
        }
    }
    return alive;
}

win::HWND WindowManager::AddForeignWindow(std::u16string_view className, std::u16string_view title,
                                          win::DWORD processId, ForeignHandler handler) {
    auto w = std::make_unique<Window>();
    w->hwnd = reinterpret_cast<win::HWND>(nextHandle_);
    // Handles only go up and dead entries stay, so a stale handle does not come to name a newer
    // window.
    nextHandle_ += 0x10;
    w->className = std::u16string(className);
    w->title = std::u16string(title);
    w->processId = processId;
    // The thread id is derived from the process id, so all windows added for one process share one
    // thread.
    w->threadId = processId + 4;
    w->handler = std::move(handler);
    win::HWND hwnd = w->hwnd;
    windows_.push_back(std::move(w));
    return hwnd;
}

void WindowManager::CloseForeignWindow(win::HWND window) {
    if (Window* w = Lookup(window)) {
        w->alive = false;
    }
}

win::UINT WindowManager::RegisterMessage(const char16_t* name) {
    if (name == nullptr || *name == 0) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Registering a name again returns its first number, which is how separate callers agree on a
    // message.
    auto it = messages_.find(std::u16string_view(name));
    if (it != messages_.end()) {
        return it->second;
    }
    // Numbers follow the table's size from 0xC000, the start of the range Windows uses for
    // registered messages: the first name gets 0xC000 and the second 0xC001. Removing entries
    // would make numbers repeat.
    win::UINT number = 0xC000 + static_cast<win::UINT>(messages_.size());
    messages_.emplace(name, number);
    return number;
}

win::ATOM WindowManager::RegisterClass(const win::WNDCLASSEXW* wc) {
    if (wc == nullptr || wc->cbSize != sizeof(win::WNDCLASSEXW) || wc->lpszClassName == nullptr ||
        wc->lpfnWndProc == nullptr) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (classes_.count(std::u16string_view(wc->lpszClassName)) != 0) {
        win::SetLastError(win::ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    classes_.emplace(wc->lpszClassName, *wc);
    // The size is taken after the insertion, so the first class gets 0xC101 and a successful
    // result is not 0.
    return static_cast<win::ATOM>(0xC100 + classes_.size());
}

win::HWND WindowManager::Create(const char16_t* className, const char16_t* title, win::DWORD style,
                                void* param, win::DWORD exStyle, win::RECT rect) {
    // A null class name is looked up as an empty one, because a string view cannot be built from a
    // null pointer.
    auto cls = classes_.find(std::u16string_view(className == nullptr ? u"" : className));
    if (cls == classes_.end()) {
        win::SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->hwnd = reinterpret_cast<win::HWND>(nextHandle_);
    nextHandle_ += 0x10;
    w->className = cls->first;
    w->title = title == nullptr ? u"" : title;
    w->style = style;
    w->exStyle = exStyle;
    w->rect = rect;
    w->proc = cls->second.lpfnWndProc;
    win::HWND hwnd = w->hwnd;
    // The window is listed before its first message, since Send looks the handle up and the
    // procedure may already use it.
    windows_.push_back(std::move(w));
    auto createParam = reinterpret_cast<win::LPARAM>(param);
    // WM_NCCREATE refuses with 0, WM_CREATE with -1. The short circuit keeps WM_CREATE from a
    // window that refused the first. Either refusal goes through Destroy, so the procedure still
    // gets WM_DESTROY and WM_NCDESTROY.
    if (Send(hwnd, win::WM_NCCREATE, 0, createParam) == 0 ||
        Send(hwnd, win::WM_CREATE, 0, createParam) == -1) {
        Destroy(hwnd);
        return nullptr;
    }
    return hwnd;
}

// Returns whether the window was visible before, not whether the call worked; a bad handle also
// gives false.
bool WindowManager::Show(win::HWND window, int command) {
    Window* w = LookupOrFail(window);
    if (w == nullptr) {
        return false;
    }
    bool was = w->visible;
    w->visible = command != win::SW_HIDE;
    // Only the change from hidden to visible asks for a paint; showing a visible window again does
    // not.
    if (w->visible && !was) {
        w->needsPaint = true;
    }
    if (w->visible && command != win::SW_SHOWNOACTIVATE) {
        Machine::Current().input.foreground = window;
    }
    // Hiding the foreground window leaves no foreground at all; no other window is promoted.
    if (!w->visible && Machine::Current().input.foreground == window) {
        Machine::Current().input.foreground = nullptr;
    }
    return was;
}

bool WindowManager::Place(win::HWND window, const win::RECT& rect) {
    Window* w = LookupOrFail(window);
    if (w == nullptr) {
        return false;
    }
    w->rect = rect;
    // A hidden window gets no pending paint, and Show asks for one when the window appears.
    w->needsPaint = w->visible;
    return true;
}

bool WindowManager::Invalidate(win::HWND window) {
    Window* w = LookupOrFail(window);
    if (w == nullptr) {
        return false;
    }
    w->needsPaint = w->visible;
    return true;
}

// Plays a left click at a screen point: picks the window, asks it about activation, then posts the
// button messages for the message loop to deliver. Returns the window hit, or null when there is
// none.
win::HWND WindowManager::Click(win::POINT at) {
    Window* hit = nullptr;
    for (auto& w : windows_) {
        const win::RECT& r = w->rect;
        bool inside = w->alive && w->visible && w->proc != nullptr && at.x >= r.left &&
                      at.x < r.right && at.y >= r.top && at.y < r.bottom;
        // A topmost window beats one that is not; within the same group the earliest created wins.
        // The right and bottom edges lie outside, so neighbouring windows do not both claim a
        // point.
        if (inside && (hit == nullptr || ((w->exStyle & win::WS_EX_TOPMOST) != 0 &&
                                          (hit->exStyle & win::WS_EX_TOPMOST) == 0))) {
            hit = w.get();
        }
    }
    if (hit == nullptr) {
        return nullptr;
    }
    win::HWND window = hit->hwnd;
    // The procedure is asked synchronously because its answer decides about the foreground. The
    // low word carries the hit-test code and the high word the mouse message.
    win::LRESULT answer =
        Send(window, win::WM_MOUSEACTIVATE, reinterpret_cast<win::WPARAM>(window),
             win::HTCLIENT | (static_cast<win::LPARAM>(win::WM_LBUTTONDOWN) << 16));
    if (answer != win::MA_NOACTIVATE && answer != win::MA_NOACTIVATEANDEAT) {
        Machine::Current().input.foreground = window;
    }
    // The procedure may have eaten the click or destroyed the window while answering. The window
    // still counts as hit, but no button message follows.
    if (answer == win::MA_NOACTIVATEANDEAT || Lookup(window) == nullptr) {
        return window;
    }
    const win::RECT& r = Lookup(window)->rect;
    // Button messages carry client coordinates, x in the low word and y in the high word. A click
    // at (130, 70) on a window at (100, 50) gives (30, 20), packed as 0x0014001E.
    win::LPARAM client = (static_cast<win::LPARAM>(at.x - r.left) & 0xFFFF) |
                         ((static_cast<win::LPARAM>(at.y - r.top) & 0xFFFF) << 16);
    Post(window, win::WM_LBUTTONDOWN, 1, client); // MK_LBUTTON
    Post(window, win::WM_LBUTTONUP, 0, client);
    return window;
}

bool WindowManager::Destroy(win::HWND window) {
    Window* w = LookupOrFail(window);
    if (w == nullptr) {
        return false;
    }
    // As on Windows, a program cannot destroy another process's window; CloseForeignWindow is the
    // way to end one of those.
    if (w->processId != kThisProcessId) {
        win::SetLastError(win::ERROR_ACCESS_DENIED);
        return false;
    }
    // Both messages go out while alive is still set, because Send would refuse a dead window.
    Send(window, win::WM_DESTROY, 0, 0);
    Send(window, win::WM_NCDESTROY, 0, 0);
    w->alive = false;
    // Timers go with their window, or NextReady would go on making WM_TIMER for a dead handle.
    // Messages already queued stay, and Send drops them at dispatch.
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == window; });
    return true;
}

// A null argument matches anything. With several matches, the earliest created live window is
// returned.
win::HWND WindowManager::Find(const char16_t* className, const char16_t* title) const {
    for (const auto& w : windows_) {
        if (!w->alive) {
            continue;
        }
        if (className != nullptr && !EqualsNoCase(w->className, className)) {
            continue;
        }
        if (title != nullptr && !EqualsNoCase(w->title, title)) {
            continue;
        }
        return w->hwnd;
    }
    return nullptr;
}

bool WindowManager::Post(win::HWND window, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam) {
    if (window == nullptr) {
        // Dispatch ignores messages without a window, so the loop that fetches this one has to act
        // on it itself.
        queue_.push_back(Make(nullptr, message, wParam, lParam)); // a thread message
        return true;
    }
    Window* w = LookupOrFail(window);
    if (w == nullptr) {
        return false;
    }
    if (w->processId != kThisProcessId) {
        // Another process has no loop here, so its handler runs at once and its answer is dropped.
        // The message is also recorded in received.
        w->received.push_back(Make(window, message, wParam, lParam));
        if (w->handler) {
            w->handler(message, wParam, lParam);
        }
        return true;
    }
    queue_.push_back(Make(window, message, wParam, lParam));
    return true;
}

// Calls the receiver directly, past the queue. A result of 0 may be the receiver's answer or a bad
// handle; only the error code tells them apart.
win::LRESULT WindowManager::Send(win::HWND window, win::UINT message, win::WPARAM wParam,
                                 win::LPARAM lParam) {
    Window* w = LookupOrFail(window);
    if (w == nullptr) {
        return 0;
    }
    if (w->processId != kThisProcessId) {
        w->received.push_back(Make(window, message, wParam, lParam));
        return w->handler ? w->handler(message, wParam, lParam) : 0;
    }
    // Lifts the SystemCall count while the program's procedure runs and restores it on return, so
    // allocations made there count as the program's.
    SystemCall::Outside program;
    return w->proc(window, message, wParam, lParam);
}

win::LRESULT WindowManager::SendTimeout(win::HWND window, win::UINT message, win::WPARAM wParam,
                                        win::LPARAM lParam, win::UINT flags, win::UINT timeoutMs,
                                        win::ULONG_PTR* result) {
    Window* w = LookupOrFail(window);
    if (w == nullptr) {
        return 0;
    }
    // A hung window records the message but does not handle it. With SMTO_ABORTIFHUNG the call
    // fails at once; otherwise it first uses up the whole timeout on the virtual clock.
    if (w->hung) {
        w->received.push_back(Make(window, message, wParam, lParam));
        if ((flags & win::SMTO_ABORTIFHUNG) == 0) {
            clock_.Advance(timeoutMs);
        }
        win::SetLastError(win::ERROR_TIMEOUT);
        return 0;
    }
    // Read before Send, because the receiver may change the delay while it handles the message.
    const std::uint64_t busy = w->answerAfterMs;
    win::LRESULT answer = Send(window, message, wParam, lParam);
    // A slow window still handles the message, but its answer comes too late. With a delay of 300
    // ms and a timeout of 200, the clock moves by 200 and the call fails; with a delay of 100 it
    // moves by 100 and succeeds.
    if (busy > timeoutMs) {
        clock_.Advance(timeoutMs);
        win::SetLastError(win::ERROR_TIMEOUT);
        return 0;
    }
    clock_.Advance(busy);
    if (result != nullptr) {
        *result = static_cast<win::ULONG_PTR>(answer);
    }
    return 1;
}

void WindowManager::SetHung(win::HWND window, bool hung) {
    if (Window* w = Lookup(window)) {
        w->hung = hung;
    }
}

void WindowManager::SetAnswerAfter(win::HWND window, std::uint64_t milliseconds) {
    if (Window* w = Lookup(window)) {
        w->answerAfterMs = milliseconds;
    }
}

// Gives the earliest due time, which may already have passed, or kNever when no timer runs.
std::uint64_t WindowManager::NextTimerDue() const {
    std::uint64_t next = kNever;
    for (const Timer& t : timers_) {
        next = t.due < next ? t.due : next;
    }
    return next;
}

// Takes the next message in the order posted messages, paints, timers. It neither waits nor moves
// the clock, and it leaves the quit flag to its callers.
bool WindowManager::NextReady(win::MSG* msg) {
    if (!queue_.empty()) {
        *msg = queue_.front();
        queue_.pop_front();
        return true;
    }
    // Then a paint, once the queue is empty, as Windows makes WM_PAINT of an update region.
    for (auto& w : windows_) {
        if (w->alive && w->visible && w->needsPaint) {
            // Cleared before delivery, so an invalidation made while painting asks for another
            // paint instead of being lost.
            w->needsPaint = false;
            *msg = Make(w->hwnd, win::WM_PAINT, 0, 0);
            return true;
        }
    }
    // Timers come last, and one message per timer however late it is.
    Timer* due = nullptr;
    for (Timer& t : timers_) {
        // The earliest due timer goes first; on a tie, the one listed first.
        if (t.due <= clock_.Now() && (due == nullptr || t.due < due->due)) {
            due = &t;
        }
    }
    if (due == nullptr) {
        return false;
    }
    *msg = Make(due->hwnd, win::WM_TIMER, due->id, 0);
    ++timerMessages;
    // Keeps the timer on its own beat unless a full period was missed. With due 1000 and period
    // 100, a message made at 1050 sets the next to 1100; one made at 1250 finds 1100 already past
    // and sets 1350.
    due->due += due->elapse;
    if (due->due <= clock_.Now()) {
        due->due = clock_.Now() + due->elapse;
    }
    return true;
}

// Returns 1 for a message, 0 for WM_QUIT and -1 when nothing could ever arrive. Each turn tries
// ready messages, then a pending quit, then the onIdle hook, and at last moves the clock to the
// next timer.
win::BOOL WindowManager::GetMessage(win::MSG* msg) {
    for (;;) {
        // A pending quit waits for queued messages but comes before paints and timers.
        if (!queue_.empty() || !quitPosted_) {
            // With idleBeforeDueTimers the hook gets its turn before a due timer becomes a
            // message. If it changed nothing, the timer goes ahead.
            if (queue_.empty() && idleBeforeDueTimers && onIdle && NextTimerDue() <= clock_.Now()) {
                std::uint64_t before = clock_.Now();
                if (onIdle(NextTimerDue()) &&
                    (clock_.Now() != before || !queue_.empty() || quitPosted_)) {
                    continue;
                }
            }
            if (NextReady(msg)) {
                return msg->message == win::WM_QUIT ? 0 : 1;
            }
        }
        if (quitPosted_) {
            quitPosted_ = false;
            *msg = Make(nullptr, win::WM_QUIT, static_cast<win::WPARAM>(quitCode_), 0);
            return 0;
        }
        std::uint64_t next = NextTimerDue();
        if (onIdle) {
            std::uint64_t before = clock_.Now();
            std::size_t queued = queue_.size();
            bool acted = false;
            {
                SystemCall world; // the test's or scenario's doing, not the program's
                acted = onIdle(next);
            }
            // The hook's word alone is not enough: without a change in time, queue or quit flag,
            // another turn would find the same state and could loop forever.
            if (acted && (clock_.Now() != before || queue_.size() != queued || quitPosted_)) {
                continue;
            }
        }
        // No message, no timer and an idle hook: a real program would block for good here, so the
        // stall is flagged and the call returns.
        if (next == kNever) {
            stalled = true;
            return -1;
        }
        if (next > clock_.Now()) {
            clock_.Advance(next - clock_.Now());
        }
    }
}

// Follows GetMessage's order, with a quit after the queue but before paints and timers, yet
// neither runs the hook nor moves the clock.
bool WindowManager::Peek(win::MSG* msg) {
    if ((!queue_.empty() || !quitPosted_) && NextReady(msg)) {
        return true;
    }
    if (quitPosted_) {
        quitPosted_ = false;
        *msg = Make(nullptr, win::WM_QUIT, static_cast<win::WPARAM>(quitCode_), 0);
        return true;
    }
    return false;
}

// Returns the index of a signalled object, `count` for input, a timeout, or failure when nothing
// could end the wait. Objects are tested before input, so they win when both are ready. No message
// is removed from the queue.
win::DWORD WindowManager::WaitForInputOrSignal(win::DWORD count,
                                               const std::function<int()>& signalled,
                                               win::DWORD milliseconds) {
    const std::uint64_t deadline =
        milliseconds == win::INFINITE ? kNever : clock_.Now() + milliseconds;
    // Publishes the running wait's test through waitingOn_; the destructor clears the pointer on
    // every return, since it refers to the caller's object.
    struct Waiting {
        const std::function<int()>*& on;
        ~Waiting() { on = nullptr; }
    } waiting{waitingOn_ = &signalled};
    for (;;) {
        if (int index = signalled(); index >= 0) {
            return win::WAIT_OBJECT_0 + static_cast<win::DWORD>(index);
        }
        if (!queue_.empty() || quitPosted_) {
            return win::WAIT_OBJECT_0 + count;
        }
        std::uint64_t next = NextTimerDue();
        // A due timer counts as input, unless the hook has been given the right to go first.
        if (next <= clock_.Now() && !(idleBeforeDueTimers && onIdle)) {
            return win::WAIT_OBJECT_0 + count;
        }
        if (onIdle) {
            std::uint64_t before = clock_.Now();
            std::size_t queued = queue_.size();
            bool acted = false;
            {
                SystemCall world; // the test's or scenario's doing, not the program's
                acted = onIdle(next);
            }
            if (acted && (clock_.Now() != before || queue_.size() != queued || quitPosted_ ||
                          signalled() >= 0)) {
                continue;
            }
            if (NextTimerDue() != next) {
                continue; // a step set or stopped a timer: the hook sees the new due time
            }
            // The hook had its turn and changed nothing, so the timer that was already due now
            // ends the wait.
            if (next <= clock_.Now()) {
                return win::WAIT_OBJECT_0 + count;
            }
        }
        if (next == kNever && deadline == kNever) {
            stalled = true;
            return win::WAIT_FAILED;
        }
        // On a tie the deadline wins: with a timer and the deadline both at 500, the result is
        // WAIT_TIMEOUT and the timer stays due for the next call. A wait of 0 ms ends here without
        // moving the clock.
        if (std::min(next, deadline) == deadline) {
            if (deadline > clock_.Now()) {
                clock_.Advance(deadline - clock_.Now());
            }
            return win::WAIT_TIMEOUT;
        }
        // The timer is strictly ahead here, since the cases above returned for one already due.
        // The next turn finds it due.
        clock_.Advance(next - clock_.Now());
    }
}

win::LRESULT WindowManager::Dispatch(const win::MSG& msg) {
    if (msg.hwnd == nullptr) {
        return 0;
    }
    return Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

// Only sets a flag, so that the quit comes after messages already queued. A second call before
// delivery replaces the exit code.
void WindowManager::PostQuit(int code) {
    quitPosted_ = true;
    quitCode_ = code;
}

win::UINT_PTR WindowManager::StartTimer(win::HWND window, win::UINT_PTR id, win::UINT elapse) {
    if (LookupOrFail(window) == nullptr) {
        return 0;
    }
    // Lets a test make the next starts fail. A refused start leaves a running timer with the same
    // id untouched, as StopTimer comes later.
    if (refusedTimerStarts > 0) {
        --refusedTimerStarts;
        win::SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return 0;
    }
    if (elapse < win::USER_TIMER_MINIMUM) {
        elapse = win::USER_TIMER_MINIMUM;
    }
    if (elapse > win::USER_TIMER_MAXIMUM) {
        elapse = win::USER_TIMER_MAXIMUM;
    }
    // A window has at most one timer per id, so starting it again replaces the period and counts
    // from now.
    StopTimer(window, id);
    timers_.push_back({window, id, elapse, clock_.Now() + elapse});
    // 0 means failure, so id 0 is reported as 1. The timer itself keeps id 0, which is what
    // WM_TIMER carries and StopTimer expects.
    return id == 0 ? 1 : id;
}

bool WindowManager::TimerRunning(win::HWND window, win::UINT_PTR id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.hwnd == window && t.id == id; });
}

bool WindowManager::StopTimer(win::HWND window, win::UINT_PTR id) {
    auto before = timers_.size();
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == window && t.id == id; });
    return timers_.size() != before;
}

// Drops what belongs to the program without sending any message, not even WM_DESTROY. Windows of
// other processes and registered message numbers outlive it.
void WindowManager::ExitThisProcess() {
    for (auto& w : windows_) {
        if (w->processId == kThisProcessId) {
            w->alive = false;
        }
    }
    classes_.clear();
    queue_.clear();
    timers_.clear();
    quitPosted_ = false;
    quitCode_ = 0;
    stalled = false;
}

// Delivers posted messages only, without paints, timers or clock movement. Messages posted by the
// procedures on the way are delivered in the same call.
void WindowManager::DispatchPending() {
    while (!queue_.empty()) {
        win::MSG msg = queue_.front();
        queue_.pop_front();
        Dispatch(msg);
    }
}

// Acts as the program's message loop for a span of virtual time. It stops early at a pending quit
// and leaves the flag set for whoever reads it next.
void WindowManager::RunFor(std::uint64_t milliseconds) {
    const std::uint64_t end = clock_.Now() + milliseconds;
    for (;;) {
        if (quitPosted_) {
            return;
        }
        win::MSG msg;
        if (NextReady(&msg)) {
            Dispatch(msg);
            continue;
        }
        std::uint64_t next = NextTimerDue();
        // A timer due exactly at the end still runs. When the next one lies beyond it, the clock
        // moves just to the end.
        if (next > end) {
            clock_.Advance(end - clock_.Now());
            return;
        }
        if (next > clock_.Now()) {
            clock_.Advance(next - clock_.Now());
        }
    }
}

} // namespace sim

namespace win {

namespace {
sim::WindowManager& Wm() {
    sim::SystemCall call;
    return sim::Machine::Current().windows;
}
} // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
    sim::SystemCall call;
    return Wm().RegisterMessage(name);
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    sim::SystemCall call;
    return Wm().RegisterClass(windowClass);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND, HMENU, HINSTANCE, void* param) {
    sim::SystemCall call;
    // The API gives a size while the window keeps edges, so the right and bottom edges are
    // computed here. The parent, menu and instance arguments have no effect.
    return Wm().Create(className, windowName, style, param, exStyle,
                       RECT{x, y, x + width, y + height});
}

BOOL ShowWindow(HWND window, int command) {
    sim::SystemCall call;
    return Wm().Show(window, command) ? 1 : 0;
}

BOOL IsWindowVisible(HWND window) {
    sim::SystemCall call;
    const sim::Window* w = Wm().Mutable(window);
    return w != nullptr && w->visible ? 1 : 0;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT) {
    sim::SystemCall call;
    sim::Window* w = Wm().Mutable(window);
    // HWND_TOPMOST is the one stacking request applied, and Click reads the style bit it sets. The
    // flags argument is ignored, so position and size are set on each call.
    if (w != nullptr && insertAfter == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
    }
    return Wm().Place(window, RECT{x, y, x + width, y + height}) ? 1 : 0;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    sim::SystemCall call;
    const sim::Window* w = Wm().Mutable(window);
    if (w == nullptr || rect == nullptr) {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return 0;
    }
    *rect = w->rect;
    return 1;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    sim::SystemCall call;
    return Wm().Invalidate(window) ? 1 : 0;
}

int GetSystemMetrics(int index) {
    sim::SystemCall call;
    // The primary display: the built-in panel's mode, turned with its rotation.
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) {
        return sim::ImageMetric(index);
    }
    const sim::Display& display = sim::Machine::Current().display;
    if (display.monitors.empty()) {
        return 0;
    }
    const sim::Monitor& panel = display.monitors[0];
    bool turned = panel.rotation == DISPLAYCONFIG_ROTATION_ROTATE90 ||
                  panel.rotation == DISPLAYCONFIG_ROTATION_ROTATE270;
    bool wide = index == SM_CXSCREEN;
    // A quarter turn swaps the sides: a 1920 by 1080 panel rotated by 90 degrees reports 1080 for
    // SM_CXSCREEN and 1920 for SM_CYSCREEN.
    return static_cast<int>(wide != turned ? panel.width : panel.height);
}

BOOL DestroyWindow(HWND window) {
    sim::SystemCall call;
    return Wm().Destroy(window) ? 1 : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
    sim::SystemCall call;
    switch (message) {
    case WM_NCCREATE:
        // Create takes 0 from WM_NCCREATE as a refusal, so the default has to be 1. WM_CREATE can
        // fall to the default 0, as only -1 refuses there.
        return 1;
    case WM_QUERYENDSESSION: // a window that does not object lets the session end
        return 1;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    sim::SystemCall call;
    return Wm().Find(className, windowName);
}

BOOL IsWindow(HWND window) {
    sim::SystemCall call;
    const sim::Window* w = Wm().Get(window);
    // Get also finds destroyed windows, hence the test of alive.
    return w != nullptr && w->alive ? 1 : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    sim::SystemCall call;
    return Wm().Post(window, message, wParam, lParam) ? 1 : 0;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    sim::SystemCall call;
    return Wm().Send(window, message, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, ULONG_PTR* result) {
    return Wm().SendTimeout(window, message, wParam, lParam, flags, timeoutMs, result);
}

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
    sim::SystemCall call;
    return Wm().GetMessage(msg);
}

BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT) {
    sim::SystemCall call;
    return Wm().Peek(msg) ? 1 : 0;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD,
                                  DWORD) {
    sim::SystemCall call;
    sim::KernelObjects& kernel = sim::Machine::Current().kernel;
    // At most 63 handles are accepted, because the input takes one of the 64 places a wait can
    // have.
    if (count >= 64 || (count > 0 && handles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Every handle is checked before the wait starts, so a bad one fails the call even when
    // another is already signalled.
    for (DWORD i = 0; i < count; ++i) {
        if (!kernel.Owns(handles[i])) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    auto signalled = [&]() -> int {
        for (DWORD i = 0; i < count; ++i) {
            if (kernel.IsSignalled(handles[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    DWORD result = Wm().WaitForInputOrSignal(count, signalled, milliseconds);
    // Only a result that names a handle is consumed. With two handles, 0 and 1 do, while 2 means
    // input; the timeout and failure codes lie above any accepted count.
    if (result < WAIT_OBJECT_0 + count) {
        kernel.Wait(handles[result], 0); // an auto-reset event is reset by the wait it ends
    }
    return result;
}

BOOL TranslateMessage(const MSG*) {
    sim::SystemCall call;
    return 0;
}

LRESULT DispatchMessageW(const MSG* msg) {
    sim::SystemCall call;
    return msg == nullptr ? 0 : Wm().Dispatch(*msg);
}

void PostQuitMessage(int exitCode) {
    sim::SystemCall call;
    Wm().PostQuit(exitCode);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, void*) {
    sim::SystemCall call;
    return Wm().StartTimer(window, id, elapse);
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    sim::SystemCall call;
    return Wm().StopTimer(window, id) ? 1 : 0;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    sim::SystemCall call;
    const sim::Window* w = Wm().Get(window);
    if (w == nullptr || !w->alive) {
        SetLastError(1400);
        // The caller's variable is cleared on failure too, so it does not keep an old process id.
        if (processId != nullptr) {
            *processId = 0;
        }
        return 0;
    }
    if (processId != nullptr) {
        *processId = w->processId;
    }
    return w->threadId;
}

DWORD GetCurrentThreadId() {
    return sim::kThisThreadId;
}

DWORD GetCurrentProcessId() {
    return sim::kThisProcessId;
}

} // namespace win
