/*
 * Builds each diagnostic line in stack buffers and hands it to OutputDebugStringW. The constructor
 * fixes the prefix and the level; the Trace calls compare against that level and pass on to the
 * Write functions, which start with BuildLineHead and append the message. The bounded string calls
 * cut what does not fit and still terminate the line.
 */
#include "support/CDebugTrace.h"

#include "platform/debug.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/time.h"

CDebugTrace::CDebugTrace(const win::WCHAR* prefixText, int timeStamps, const win::WCHAR* keyPath,
                         const win::WCHAR* valueName)
    : prefix{}, timeStampEnabled(timeStamps), debugLevel(0) {
    win::StringCchCopyW(prefix, kPrefixSize, prefixText);
    win::StringCchCatW(prefix, kPrefixSize, u" ");

    win::HKEY key = nullptr;
    if (win::RegOpenKeyExW(win::HKEY_LOCAL_MACHINE, keyPath, 0, win::KEY_READ, &key) !=
        win::ERROR_SUCCESS) {
        return;
    }
    // The type is not examined: up to 4 bytes are a little-endian number.
    win::DWORD size = sizeof(debugLevel);
    // The level was zeroed beforehand, so a shorter value fills the low bytes only: the single
    // byte 02 reads as 2. A longer one fails the query.
    if (win::RegQueryValueExW(key, valueName, nullptr, nullptr,
                              reinterpret_cast<win::BYTE*>(&debugLevel),
                              &size) != win::ERROR_SUCCESS) {
        debugLevel = 0;
    }
    win::RegCloseKey(key);
}

// Copies rather than appends, so it must come first; line must hold kLineSize characters. Seconds
// stand in parentheses: 09:05(07) is seven seconds past 9:05.
void CDebugTrace::BuildLineHead(win::WCHAR* line) const {
    win::StringCchCopyW(line, kLineSize, prefix);
    if (timeStampEnabled != 0) {
        win::SYSTEMTIME now;
        win::GetLocalTime(&now);
        win::WCHAR stamp[kStampSize];
        win::StringCchPrintfW(stamp, kStampSize, u"%d/%02d/%02d %02d:%02d(%02d) ", now.wYear,
                              now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
        win::StringCchCatW(line, kLineSize, stamp);
    }
}

// A stored level of 2 lets levels 0, 1 and 2 through; level 0 passes even when the registry gives
// nothing.
void CDebugTrace::Trace(const win::WCHAR* text, win::DWORD level) const {
    if (level <= debugLevel) {
        WriteLine(text);
    }
}

void CDebugTrace::TraceValue(const win::WCHAR* text, int value, win::DWORD level) const {
    if (level <= debugLevel) {
        WriteValueLine(text, value);
    }
}

void CDebugTrace::TraceText(const win::WCHAR* label, const win::WCHAR* text,
                            win::DWORD level) const {
    if (level <= debugLevel) {
        WriteTextLine(label, text);
    }
}

// The line end is appended last, so a text that fills the buffer loses it.
void CDebugTrace::WriteLine(const win::WCHAR* text) const {
    win::WCHAR line[kLineSize];
    BuildLineHead(line);
    win::StringCchCatW(line, kLineSize, text);
    win::StringCchCatW(line, kLineSize, u"\r\n");
    win::OutputDebugStringW(line);
}

void CDebugTrace::WriteValueLine(const win::WCHAR* text, int value) const {
    win::WCHAR line[kLineSize];
    win::WCHAR body[kLineSize];
    BuildLineHead(line);
    // Shows the same bits twice: -1 appears as "-1 (0xFFFFFFFF)".
    win::StringCchPrintfW(body, kLineSize, u"%s %d (0x%08X)\r\n", text, value,
                          static_cast<unsigned int>(value));
    win::StringCchCatW(line, kLineSize, body);
    win::OutputDebugStringW(line);
}

void CDebugTrace::WriteTextLine(const win::WCHAR* label, const win::WCHAR* text) const {
    win::WCHAR line[kLineSize];
    win::WCHAR body[kLineSize];
    BuildLineHead(line);
    // Nothing is put between label and text, so the label must bring its own separator.
    win::StringCchPrintfW(body, kLineSize, u"%s%s\r\n", label, text);
    win::StringCchCatW(line, kLineSize, body);
    win::OutputDebugStringW(line);
}
