// The messages of the trace lines a test captured, without the prefix, the time stamp and the
// line end, so that a test compares what the system said.
#pragma once

#include "harness.h"

#include <algorithm>
#include <string>
#include <vector>

namespace shelltest {

inline std::vector<std::u16string> Messages(const std::vector<std::u16string>& lines) {
    std::vector<std::u16string> out;
    for (std::u16string line : lines) {
        // "KvOrientix 2026/12/18 12:44(55) message\r\n"
        std::size_t stamp = line.find(u") ");
        if (line.rfind(u"KvOrientix ", 0) != 0 || stamp == std::u16string::npos) {
            continue; // not one of ours
        }
        line.erase(0, stamp + 2);
        while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) {
            line.pop_back();
        }
        out.push_back(line);
    }
    return out;
}

inline std::vector<std::u16string> Messages(harness::DebugCapture& capture) {
    return Messages(capture.Lines());
}

inline bool Contains(const std::vector<std::u16string>& messages, std::u16string_view text) {
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

// The position of the first message equal to text, or -1.
inline int IndexOf(const std::vector<std::u16string>& messages, std::u16string_view text) {
    auto it = std::find(messages.begin(), messages.end(), text);
    return it == messages.end() ? -1 : static_cast<int>(it - messages.begin());
}

inline std::string Joined(const std::vector<std::u16string>& messages) {
    std::string out;
    for (const auto& m : messages) {
        out += harness::Narrow(m) + "\n";
    }
    return out;
}

} // namespace shelltest
