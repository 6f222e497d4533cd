// UTF-8 <-> UTF-16 for the simulated machine's files and for tests.
#pragma once

#include <string>
#include <string_view>

namespace sim {

std::u16string FromUtf8(std::string_view text);
std::string ToUtf8(std::u16string_view text);
// Bytes in the simulated machine's ANSI code page, 1252 (Western European Windows).
std::u16string FromAnsi(std::string_view bytes);

// Case-insensitive comparison as the registry and INI files use it (ASCII and Latin-1 folding).
char16_t FoldCase(char16_t ch);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const;
};

} // namespace sim
