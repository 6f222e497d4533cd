/*
 * Runs queued steps from the window manager's onIdle hook, which the constructor takes and the
 * destructor clears. One call keeps taking steps until something changes for the message loop, and
 * its result tells whether anything did. A wait spans several calls when timers fall due before it
 * ends.
 */
#include "platform/sim/idle_script.h"

#include "platform/sim/clock.h"
#include "platform/sim/windows.h"

namespace sim {

IdleScript::IdleScript(WindowManager& windows, Clock& clock) : windows_(windows), clock_(clock) {
    windows_.onIdle = [this](std::uint64_t next) { return OnIdle(next); };
}

IdleScript::~IdleScript() {
    windows_.onIdle = nullptr;
}

IdleScript& IdleScript::Then(std::function<void()> step) {
    steps_.push_back({std::move(step), 0});
    return *this;
}

IdleScript& IdleScript::Wait(std::uint64_t milliseconds) {
    steps_.push_back({{}, milliseconds});
    return *this;
}

bool IdleScript::OnIdle(std::uint64_t nextTimerDue) {
    const std::uint64_t startedAt = clock_.Now();
    const std::size_t queued = windows_.QueueLength();
    auto changed = [&] {
        return clock_.Now() != startedAt || windows_.QueueLength() != queued ||
               windows_.QuitPosted() || windows_.WaitEnds();
    };
    for (;;) {
        if (waiting_) {
            // With a wait until 500, a timer due at 500 goes first, while one due at 501 lets the
            // clock move to 500.
            if (nextTimerDue <= waitUntil_) {
                return changed(); // the timer fires first; the wait goes on after it
            }
            waiting_ = false;
            if (waitUntil_ > clock_.Now()) {
                clock_.Advance(waitUntil_ - clock_.Now());
                return true;
            }
        }
        if (steps_.empty()) {
            if (whenDone) {
                // Moved out and cleared before the call, so it runs once and the callback may set
                // a new whenDone.
                auto done = std::move(whenDone);
                whenDone = nullptr;
                done();
            }
            return changed();
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (!step.action) {
            waiting_ = true;
            waitUntil_ = clock_.Now() + step.waitMs;
            continue;
        }
        step.action();
        if (changed()) {
            return true;
        }
    }
}

} // namespace sim
