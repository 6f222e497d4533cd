// Message boxes of the simulated machine: each box shown is recorded, and its answer is taken
// from a queue that the test or scenario fills.
//
// As measured under Wine, the quit message ends a box: a box open when it is posted, and every
// box shown after it, answers IDOK at once, and the quit message stays posted for the loop
// outside. Such a box takes no scripted answer.
#pragma once

#include "platform/dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sim {

struct MessageBoxRecord {
    win::HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    win::UINT type = 0;
    int answer = 0;
    // The quit message ended it: it was posted before the box opened or while it was open.
    bool endedByQuit = false;
};

struct ScriptedAnswer {
    int answer = win::IDOK;
    // Runs while the box is open, inside its modal loop (a test can post messages, advance the
    // clock, or open a second box from here).
    std::function<void()> whileOpen;
};

class Dialogs {
public:
    void Answer(int answer, std::function<void()> whileOpen = {}) {
        answers.push_back({answer, std::move(whileOpen)});
    }

    std::deque<ScriptedAnswer> answers; // taken front first
    std::vector<MessageBoxRecord> shown;
    // A box without a scripted answer: the first button (OK, or Yes).
    int unscriptedAnswer(win::UINT type) const {
        return (type & 0xF) == win::MB_YESNO ? win::IDYES : win::IDOK;
    }
    // Boxes open now (the modal loop of a box may open another).
    int open = 0;
};

} // namespace sim
