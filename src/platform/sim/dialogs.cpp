/*
 * Plays a message box without showing one: the call is recorded, its answer comes from the script
 * or a default, and pending messages are dispatched before and after the script's callback, as a
 * modal loop would. A quit message turns the answer into IDOK.
 */
#include "platform/sim/dialogs.h"

#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

namespace win {

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    sim::SystemCall call;
    sim::Dialogs& dialogs = sim::Machine::Current().dialogs;
    sim::MessageBoxRecord record;
    record.owner = owner;
    record.text = text == nullptr ? u"" : text;
    record.caption = caption == nullptr ? u"Error" : caption;
    record.type = type;
    sim::WindowManager& windows = sim::Machine::Current().windows;
    if (windows.QuitPosted()) {
        record.answer = IDOK;
        record.endedByQuit = true;
        dialogs.shown.push_back(record);
        return IDOK;
    }
    sim::ScriptedAnswer answer{dialogs.unscriptedAnswer(type), {}};
    if (!dialogs.answers.empty()) {
        answer = std::move(dialogs.answers.front());
        dialogs.answers.pop_front();
    }
    record.answer = answer.answer;
    // The callback may open further boxes, which append to shown and can move its storage. The
    // record is therefore found again by index, not through a reference.
    std::size_t index = dialogs.shown.size();
    dialogs.shown.push_back(record);
    // The box's modal loop goes on dispatching the thread's messages until it is answered, or
    // until the quit message ends it.
    ++dialogs.open;
    windows.DispatchPending();
    if (answer.whileOpen && !windows.QuitPosted()) {
        answer.whileOpen();
    }
    windows.DispatchPending();
    --dialogs.open;
    if (windows.QuitPosted()) {
        dialogs.shown[index].answer = IDOK;
        dialogs.shown[index].endedByQuit = true;
    }
    return dialogs.shown[index].answer;
}

} // namespace win
