// Interlocked arithmetic and the string functions of Kernel32 and the C runtime, imitated.
#include "platform/strings.h"
#include "platform/sync.h"

#include "platform/sim/text.h"

#include <climits>

namespace win {

// Returns the value after the addition, so a count that goes from 0 to 1 answers 1.
LONG InterlockedIncrement(LONG volatile* addend) {
    return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* addend) {
    return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}

int lstrlenW(LPCWSTR text) {
    if (text == nullptr) {
        return 0;
    }
    int n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// Copies at most maxLength - 1 characters and then terminates: "abcdef" with maxLength 4 gives
// "abc". With a null pointer or a length below 1 nothing is written.
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int maxLength) {
    if (destination == nullptr || source == nullptr || maxLength <= 0) {
        return destination;
    }
    int i = 0;
    for (; i + 1 < maxLength && source[i] != 0; ++i) {
        destination[i] = source[i];
    }
    destination[i] = 0;
    return destination;
}

// A null pointer sorts before any text, and two null pointers are equal.
int lstrcmpiW(LPCWSTR first, LPCWSTR second) {
    if (first == nullptr || second == nullptr) {
        return first == second ? 0 : (first == nullptr ? -1 : 1);
    }
    for (;; ++first, ++second) {
        char16_t a = sim::FoldCase(*first);
        char16_t b = sim::FoldCase(*second);
        if (a != b) {
            return a < b ? -1 : 1;
        }
        // Both characters are equal here, so testing one of them for the terminator covers both
        // strings.
        if (a == 0) {
            return 0;
        }
    }
}

const WCHAR* wcsrchr(const WCHAR* text, WCHAR ch) {
    const WCHAR* found = nullptr;
    for (;; ++text) {
        // The match is tested before the end, so a search for 0 finds the terminator itself.
        if (*text == ch) {
            found = text;
        }
        if (*text == 0) {
            return found;
        }
    }
}

int _wtoi(const WCHAR* text) {
    if (text == nullptr) {
        return 0;
    }
    while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) {
        ++text;
    }
    bool negative = false;
    if (*text == u'+' || *text == u'-') {
        negative = *text == u'-';
        ++text;
    }
    long long value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + (*text - u'0');
        // Clamping after each digit keeps a long run of digits from overflowing: value never
        // exceeds 2147483648 * 10 + 9 before the clamp. The limit is one above INT_MAX so that
        // "-2147483648" comes out exactly; the same digits without the minus end as INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1; // saturate, as the CRT does
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

LPWSTR CharUpperW(LPWSTR text) {
    if (text == nullptr) {
        return text;
    }
    for (WCHAR* p = text; *p != 0; ++p) {
        *p = sim::FoldCase(*p);
    }
    return text;
}

} // namespace win
