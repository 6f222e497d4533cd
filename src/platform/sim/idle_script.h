// Steps that run whenever this thread's message loop has nothing to do, so that a test or a
// scenario can steer a program that runs its own loop: post it a command, look at what it did,
// let virtual time pass with its timers firing in order.
//
// Each time GetMessageW finds nothing queued, the script takes its next steps until one of them
// posts a message, moves the clock, asks the loop to quit or signals a handle the loop waits on; a
// Wait lets the program's timers run until the time has passed. Once every step is taken,
// `whenDone` runs (once); without it the loop goes on with its timers alone.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace sim {

class Clock;
class WindowManager;

class IdleScript {
public:
    IdleScript(WindowManager& windows, Clock& clock);
    ~IdleScript();
    IdleScript(const IdleScript&) = delete;
    IdleScript& operator=(const IdleScript&) = delete;

    IdleScript& Then(std::function<void()> step);
    IdleScript& Wait(std::uint64_t milliseconds);

    std::function<void()> whenDone;
    bool Done() const { return steps_.empty() && !waiting_; }

private:
    struct Step {
        std::function<void()> action; // empty for a wait
        std::uint64_t waitMs = 0;
    };
    bool OnIdle(std::uint64_t nextTimerDue);

    WindowManager& windows_;
    Clock& clock_;
    std::deque<Step> steps_;
    bool waiting_ = false;
    std::uint64_t waitUntil_ = 0;
};

} // namespace sim
