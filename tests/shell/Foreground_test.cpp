// ForceForegroundWindow against each rule by which Windows grants the foreground.
#include "harness.h"

#include "platform/input.h"
#include "platform/sim/machine.h"
#include "platform/windows.h"
#include "shell/Foreground.h"

namespace {

win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Three windows on the current machine: ours, another of this thread, and another program's.
struct Scene {
    // Needs a current machine, since the class and all three windows are made on it.
    Scene() {
        win::WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"ForegroundTest";
        win::RegisterClassExW(&wc);
        window = Make();
        other = Make();
        editor = sim::Machine::Current().windows.AddForeignWindow(u"Notepad", u"", 0x3000);
    }
    static win::HWND Make() {
        return win::CreateWindowExW(0, u"ForegroundTest", u"", win::WS_POPUP, 0, 0, 0, 0, nullptr,
                                    nullptr, nullptr, nullptr);
    }

    win::HWND window = nullptr;
    win::HWND other = nullptr;
    win::HWND editor = nullptr;
};

class ForceForeground : public harness::PlatformTest {};

TEST_F(ForceForeground, EachWayIsTriedInTurnAndTheLockTimeOutIsPutBack) {
    // Who holds the foreground at the start: nobody, the window itself, another window of the same
    // thread, or another program's.
    enum Fg { None, Self, Own, Foreign };
    struct Case {
        const char* what;
        Fg foreground;
        sim::ForegroundLock lock;
        bool readable;
        win::BOOL result;
        bool foregroundAfter;
        std::size_t attachCalls; // attach and detach
        std::size_t setCalls;
        std::size_t parameterCalls; // read, lift, put back
    };
    using L = sim::ForegroundLock;
    // With ZeroOnly and a foreign window, the first request fails although the threads are
    // attached. The time-out is then read, set to 0, and the second request succeeds before the
    // old value goes back: two attach calls, two requests, three parameter calls. If the read
    // fails there is no value to put back, so the lock isn't lifted and the count stays at one
    // request and one parameter call.
    const Case cases[] = {
        {"no foreground window", None, L::Off, true, 1, true, 0, 1, 0},
        {"no foreground window, refused", None, L::Always, true, 0, false, 0, 1, 0},
        {"already in front", Self, L::Always, true, 1, true, 0, 0, 0},
        {"another window of this thread", Own, L::ZeroOnly, true, 1, true, 0, 1, 0},
        {"granted at once", Foreign, L::Off, true, 1, true, 2, 1, 0},
        {"granted once attached", Foreign, L::AttachOrZero, true, 1, true, 2, 1, 0},
        {"granted with the lock lifted", Foreign, L::ZeroOnly, true, 1, true, 2, 2, 3},
        {"never granted", Foreign, L::Always, true, 0, false, 2, 2, 3},
        {"lock time-out unreadable", Foreign, L::ZeroOnly, false, 0, false, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case starts the call logs empty, so the counts belong to this
        // case alone. It must come before the scene, which puts its windows on the current
        // machine.
        sim::Machine machine;
        Scene scene;
        win::HWND window = scene.window;
        win::HWND editor = scene.editor;
        sim::Input& input = machine.input;
        input.lock = c.lock;
        input.lockTimeoutReadable = c.readable;
        // Set after the scene has made its windows, so that creating them can't disturb the chosen
        // starting point.
        input.foreground = c.foreground == None   ? nullptr
                           : c.foreground == Self ? window
                           : c.foreground == Own  ? scene.other
                                                  : editor;
        // A refused call must leave this window in front, or none where there was none.
        win::HWND before = input.foreground;

        EXPECT_EQ(ForceForegroundWindow(window), c.result);
        EXPECT_EQ(input.foreground, c.foregroundAfter ? window : before);
        EXPECT_EQ(input.attachCalls.size(), c.attachCalls);
        // The detach is checked in the refused cases too: threads left attached would go on
        // sharing their input state with the other program.
        if (c.attachCalls == 2) {
            const win::DWORD editorThread = win::GetWindowThreadProcessId(editor, nullptr);
            EXPECT_EQ(input.attachCalls[0].idAttach, win::GetCurrentThreadId());
            EXPECT_EQ(input.attachCalls[0].idAttachTo, editorThread);
            EXPECT_EQ(input.attachCalls[0].attach, 1);
            EXPECT_EQ(input.attachCalls[1].attach, 0);
            EXPECT_FALSE(input.Attached(win::GetCurrentThreadId(), editorThread));
        }
        EXPECT_EQ(input.foregroundCalls.size(), c.setCalls);
        ASSERT_EQ(input.parameterCalls.size(), c.parameterCalls);
        if (c.parameterCalls == 3) {
            EXPECT_EQ(input.parameterCalls[0].action, win::SPI_GETFOREGROUNDLOCKTIMEOUT);
            EXPECT_EQ(input.parameterCalls[1].action, win::SPI_SETFOREGROUNDLOCKTIMEOUT);
            // A time-out of 0 is what lifts the lock; the third call must then restore the 200000
            // that the first one read, also when the second request was refused.
            EXPECT_EQ(input.parameterCalls[1].param, 0u);
            EXPECT_EQ(input.parameterCalls[2].action, win::SPI_SETFOREGROUNDLOCKTIMEOUT);
            EXPECT_EQ(input.parameterCalls[2].param, 200000u);
            for (const auto& call : input.parameterCalls) {
                EXPECT_EQ(call.winIni, 0u); // the user profile is never written
            }
        }
        // Checked in every case, whether or not the lock was touched: both the value in force and
        // the one in the profile must end as they began.
        EXPECT_EQ(input.lockTimeout, 200000u);
        EXPECT_EQ(input.lockTimeoutInProfile, 200000u);
    }
}

TEST_F(ForceForeground, NoWindowOrAGoneOneIsRefusedWithoutAsking) {
    Scene scene;
    EXPECT_EQ(ForceForegroundWindow(nullptr), 0);
    // The handle is still not null after this, so a null check alone wouldn't catch it.
    win::DestroyWindow(scene.other);
    EXPECT_EQ(ForceForegroundWindow(scene.other), 0);
    // Both refusals come before any request for the foreground is made, so the log stays empty.
    EXPECT_TRUE(sim::Machine::Current().input.foregroundCalls.empty());
}

} // namespace
