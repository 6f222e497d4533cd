// The debugger output channel of the simulated machine: every OutputDebugStringW text, kept in
// order. Storage is reserved up front so that writing a line does not allocate (the trace
// promises no heap allocation per call, and tests count allocations around it).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class DebugOutput {
public:
    DebugOutput();

    void Write(const char16_t* text);
    std::vector<std::u16string> Lines() const;
    std::size_t Count() const { return ends_.size(); }
    void Clear();

    // Called with each text as it is written (the virtual tablet's timeline listens here).
    std::function<void(std::u16string_view)> onWrite;

private:
    std::vector<char16_t> text_;
    std::vector<std::size_t> ends_;
};

} // namespace sim
