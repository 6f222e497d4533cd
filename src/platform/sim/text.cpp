/*
 * Converts text between UTF-8, code page 1252 and UTF-16, and compares UTF-16 text without regard
 * to case. The converters are independent, stateless loops that build a new string. Both
 * comparisons go through FoldCase, so equality and ordering agree on which characters match.
 */
#include "platform/sim/text.h"

#include <algorithm>

namespace sim {

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    // UTF-16 needs at most one unit per UTF-8 byte, so this reservation is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t extra = 0;
        // The lead byte's high bits give the number of continuation bytes, and the mask keeps its
        // payload: C3 A9 starts as 3 with one extra byte and becomes (3 << 6) | 0x29 = 0xE9.
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        }
        ++i;
        // A stray continuation byte has no extra bytes and is not ASCII, so it counts as
        // malformed.
        bool ok = c < 0x80 || extra > 0;
        for (std::size_t k = 0; k < extra; ++k, ++i) {
            // The byte that breaks a sequence is not consumed; the outer loop decodes it afresh.
            // C3 41 therefore yields U+FFFD and then "A".
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        if (!ok) {
            cp = 0xFFFD;
        }
        // Code points above the BMP become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate followed by a low one is joined. An unpaired surrogate keeps its
        // value and takes the three-byte form below, which FromUtf8 turns back into the same unit.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string FromAnsi(std::string_view bytes) {
    // 0x80 to 0x9F differ from Latin-1; the five bytes that code page 1252 leaves undefined map
    // to the control character of the same number, as MultiByteToWideChar maps them.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        out.push_back(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
}

char16_t FoldCase(char16_t ch) {
    if (ch >= u'a' && ch <= u'z') {
        return static_cast<char16_t>(ch - 32);
    }
    // In Latin-1 the small letters also lie 32 above their capitals, so 0xE9 folds to 0xC9. 0xF7
    // is the division sign, and 0xFF is left out because its capital lies outside Latin-1.
    if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) {
        return static_cast<char16_t>(ch - 32);
    }
    return ch;
}

// The lengths are compared first because std::equal is given no end for b.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

// Orders by folded code unit, and a proper prefix comes first. Strings that EqualsNoCase accepts
// are equivalent here, so they count as one key in an ordered container.
bool NoCaseLess::operator()(std::u16string_view a, std::u16string_view b) const {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
}

} // namespace sim
