/*
 * Writes text into fixed buffers through one bounded sink, which drops what does not fit, keeps
 * the end terminated and reports the cut at the finish. Copying, appending and formatting check
 * their arguments first, because the sink relies on a capacity of at least 1 and a start below it.
 * Formatting walks the format once and takes one argument for each conversion it knows, except the
 * percent sign.
 */
#include "platform/strings.h"

#include <cstdarg>

namespace win {

namespace {

// Appends to a bounded buffer; remembers whether anything was cut.
class Sink {
public:
    Sink(WCHAR* buffer, SIZE_T capacity, SIZE_T start)
        : buffer_(buffer), capacity_(capacity), used_(start) {}

    void Put(WCHAR ch) {
        // One place stays reserved for the zero: with capacity 4, "abcd" stores "abc" and marks
        // the cut. From then on nothing more is stored, so the result is always a prefix of the
        // full text.
        if (used_ + 1 < capacity_) {
            buffer_[used_++] = ch;
        } else {
            truncated_ = true;
        }
    }
    void Put(const WCHAR* text, SIZE_T count) {
        for (SIZE_T i = 0; i < count; ++i) {
            Put(text[i]);
        }
    }
    HRESULT Finish() {
        // In range because used_ starts below the capacity and Put never moves it past the last
        // place.
        buffer_[used_] = 0;
        return truncated_ ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
    }

private:
    WCHAR* buffer_;
    SIZE_T capacity_;
    SIZE_T used_;
    bool truncated_ = false;
};

SIZE_T BoundedLength(const WCHAR* text, SIZE_T limit) {
    SIZE_T n = 0;
    while (n < limit && text[n] != 0) {
        ++n;
    }
    return n;
}

// Pads to the width, sign included: -42 in width 6 gives "   -42", with zeroPad "-00042", and with
// leftAlign "-42   ". leftAlign overrides zeroPad, as zeros after the digits would change the
// number.
void PutNumber(Sink& sink, unsigned long long magnitude, bool negative, unsigned base, bool upper,
               bool zeroPad, bool leftAlign, unsigned width) {
    WCHAR digits[32];
    unsigned n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first and are put in reverse below. The loop runs at least once, so 0
    // prints as "0"; 32 places are ample for 64 bits in base 10 or 16.
    do {
        digits[n++] = static_cast<WCHAR>(set[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    unsigned total = n + (negative ? 1u : 0u);
    if (!leftAlign && !zeroPad) {
        for (unsigned i = total; i < width; ++i) {
            sink.Put(u' ');
        }
    }
    if (negative) {
        sink.Put(u'-');
    }
    if (!leftAlign && zeroPad) {
        for (unsigned i = total; i < width; ++i) {
            sink.Put(u'0');
        }
    }
    while (n > 0) {
        sink.Put(digits[--n]);
    }
    if (leftAlign) {
        for (unsigned i = total; i < width; ++i) {
            sink.Put(u' ');
        }
    }
}

} // namespace

HRESULT StringCchCopyW(LPWSTR destination, SIZE_T capacity, LPCWSTR source) {
    // The largest count stands for no limit, so only the source's zero ends the copy.
    return StringCchCopyNW(destination, capacity, source, static_cast<SIZE_T>(-1));
}

HRESULT StringCchCopyNW(LPWSTR destination, SIZE_T capacity, LPCWSTR source, SIZE_T count) {
    if (destination == nullptr || capacity == 0) {
        return STRSAFE_E_INVALID_PARAMETER;
    }
    Sink sink(destination, capacity, 0);
    if (source != nullptr) {
        // The count is tested before the character is read, so a source of count characters needs
        // no zero. A null source copies as empty text.
        for (SIZE_T i = 0; i < count && source[i] != 0; ++i) {
            sink.Put(source[i]);
        }
    }
    return sink.Finish();
}

HRESULT StringCchCatW(LPWSTR destination, SIZE_T capacity, LPCWSTR source) {
    if (destination == nullptr || capacity == 0) {
        return STRSAFE_E_INVALID_PARAMETER;
    }
    SIZE_T used = BoundedLength(destination, capacity);
    if (used == capacity) {
        // Not terminated within its capacity: strsafe refuses to touch it.
        return STRSAFE_E_INVALID_PARAMETER;
    }
    Sink sink(destination, capacity, used);
    if (source != nullptr) {
        for (SIZE_T i = 0; source[i] != 0; ++i) {
            sink.Put(source[i]);
        }
    }
    return sink.Finish();
}

// The capacity includes the zero: "abc" has length 3 with capacity 4, but is refused with capacity
// 3, and the length is then set to 0. A capacity of 0 is refused as well.
HRESULT StringCchLengthW(LPCWSTR text, SIZE_T capacity, SIZE_T* length) {
    if (text == nullptr) {
        if (length != nullptr) {
            *length = 0;
        }
        return STRSAFE_E_INVALID_PARAMETER;
    }
    SIZE_T n = BoundedLength(text, capacity);
    if (length != nullptr) {
        *length = n == capacity ? 0 : n;
    }
    return n == capacity ? STRSAFE_E_INVALID_PARAMETER : S_OK;
}

HRESULT StringCchPrintfW(LPWSTR destination, SIZE_T capacity, LPCWSTR format, ...) {
    if (destination == nullptr || capacity == 0 || format == nullptr) {
        return STRSAFE_E_INVALID_PARAMETER;
    }
    Sink sink(destination, capacity, 0);
    va_list args;
    va_start(args, format);
    for (const WCHAR* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            sink.Put(*p);
            continue;
        }
        // Kept so that an unknown conversion can be copied from its percent sign on.
        const WCHAR* spec = p;
        bool zeroPad = false;
        bool leftAlign = false;
        ++p;
        // Flags may come in any order and repeat. Only leading zeros are flags: "%010d" gives
        // zeroPad here and width 10 below.
        for (;; ++p) {
            if (*p == u'0') {
                zeroPad = true;
            } else if (*p == u'-') {
                leftAlign = true;
            } else {
                break;
            }
        }
        unsigned width = 0;
        while (*p >= u'0' && *p <= u'9') {
            width = width * 10 + static_cast<unsigned>(*p - u'0');
            ++p;
        }
        switch (*p) {
        case u'%':
            sink.Put(u'%');
            break;
        case u'c':
            // A character passed through the ellipsis is promoted to int, so it must be fetched as
            // one.
            sink.Put(static_cast<WCHAR>(va_arg(args, int)));
            break;
        case u's': {
            const WCHAR* text = va_arg(args, const WCHAR*);
            if (text == nullptr) {
                text = u"(null)";
            }
            SIZE_T n = BoundedLength(text, static_cast<SIZE_T>(-1));
            if (!leftAlign) {
                // Text is padded with blanks only; the '0' flag has no effect on it. Text longer
                // than the width is not cut.
                for (SIZE_T i = n; i < width; ++i) {
                    sink.Put(u' ');
                }
            }
            sink.Put(text, n);
            if (leftAlign) {
                for (SIZE_T i = n; i < width; ++i) {
                    sink.Put(u' ');
                }
            }
            break;
        }
        case u'd':
        case u'i': {
            // Widened before the sign is turned, because the lowest int has no positive
            // counterpart in its own type.
            long long value = va_arg(args, int);
            bool negative = value < 0;
            unsigned long long magnitude = negative ? static_cast<unsigned long long>(-value)
                                                    : static_cast<unsigned long long>(value);
            PutNumber(sink, magnitude, negative, 10, false, zeroPad, leftAlign, width);
            break;
        }
        case u'u':
            PutNumber(sink, va_arg(args, unsigned int), false, 10, false, zeroPad, leftAlign,
                      width);
            break;
        case u'x':
        case u'X':
            PutNumber(sink, va_arg(args, unsigned int), false, 16, *p == u'X', zeroPad, leftAlign,
                      width);
            break;
        default:
            // Not a format we know: copy it as it stands.
            for (const WCHAR* q = spec; q <= p && *q != 0; ++q) {
                sink.Put(*q);
            }
            // The format ended inside a conversion. Stepping back lets the loop's own increment
            // land on the zero and stop there, not beyond it.
            if (*p == 0) {
                --p;
            }
            break;
        }
    }
    va_end(args);
    return sink.Finish();
}

} // namespace win
