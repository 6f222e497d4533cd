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
    sim::ScriptedAnswer answer{dialogs.unscriptedAnswer(type), {}};
    if (!dialogs.answers.empty()) {
        answer = std::move(dialogs.answers.front());
        dialogs.answers.pop_front();
    }
    record.answer = answer.answer;
    std::size_t index = dialogs.shown.size();
    dialogs.shown.push_back(record);
    // The box's modal loop goes on dispatching the thread's messages until it is answered.
    sim::WindowManager& windows = sim::Machine::Current().windows;
    ++dialogs.open;
    windows.DispatchPending();
    if (answer.whileOpen) {
        answer.whileOpen();
    }
    windows.DispatchPending();
    --dialogs.open;
    return dialogs.shown[index].answer;
}

} // namespace win
