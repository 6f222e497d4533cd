/*
 * Keeps debugger output as one run of characters plus the end offset of each text, so a line is
 * the span between two neighbouring ends. OutputDebugStringW feeds the current machine's channel,
 * and the listener hears a text once it is stored.
 */
#include "platform/sim/debug_output.h"

#include "platform/debug.h"
#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

namespace sim {

DebugOutput::DebugOutput() {
    text_.reserve(1u << 20);
    ends_.reserve(1u << 14);
}

void DebugOutput::Write(const char16_t* text) {
    if (text == nullptr) {
        return;
    }
    std::size_t begin = text_.size();
    for (const char16_t* p = text; *p != 0; ++p) {
        text_.push_back(*p);
    }
    ends_.push_back(text_.size());
    // The view points into text_, so a listener that keeps the text must copy it.
    if (onWrite) {
        onWrite(std::u16string_view(text_.data() + begin, text_.size() - begin));
    }
}

std::vector<std::u16string> DebugOutput::Lines() const {
    std::vector<std::u16string> lines;
    std::size_t begin = 0;
    for (std::size_t end : ends_) {
        lines.emplace_back(text_.data() + begin, end - begin);
        begin = end;
    }
    return lines;
}

void DebugOutput::Clear() {
    text_.clear();
    ends_.clear();
}

} // namespace sim

namespace win {

void OutputDebugStringW(LPCWSTR text) {
    sim::SystemCall call; // the channel's buffer may grow
    sim::Machine::Current().debugOutput.Write(text);
}

} // namespace win
