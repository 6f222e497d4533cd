#include "platform/sim/dialogs.h"

#include "platform/sim/machine.h"

namespace win {

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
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
    ++dialogs.open;
    if (answer.whileOpen) {
        answer.whileOpen();
    }
    --dialogs.open;
    return dialogs.shown[index].answer;
}

} // namespace win
