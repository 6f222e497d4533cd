// CDebugTrace: diagnostic lines on the debugger output channel, switched on by the machine's
// registry. A line is the prefix and a blank, the local time stamp, the message and "\r\n",
// at most 4095 characters. No call allocates from the heap; a call above the level costs one
// comparison.
#pragma once

#include "platform/types.h"

class CDebugTrace {
public:
    static constexpr int kLineSize = 4096; // characters with the terminating zero
    static constexpr int kPrefixSize = 512;
    static constexpr int kStampSize = 64;

    // Reads the level once from the value under HKEY_LOCAL_MACHINE\keyPath; absent, unreadable
    // or longer than 4 bytes gives 0, which silences every line of level 1.
    CDebugTrace(const win::WCHAR* prefix, int timeStamps, const win::WCHAR* keyPath,
                const win::WCHAR* valueName);
    virtual ~CDebugTrace() = default;
    CDebugTrace(const CDebugTrace&) = delete;
    CDebugTrace& operator=(const CDebugTrace&) = delete;

    void Trace(const win::WCHAR* text, win::DWORD level) const;
    void TraceValue(const win::WCHAR* text, int value, win::DWORD level) const;
    void TraceText(const win::WCHAR* label, const win::WCHAR* text, win::DWORD level) const;

    win::DWORD GetDebugLevel() const { return debugLevel; }

private:
    // The lines themselves, out of the level checks: their buffers make a frame of 8 to 16 KB,
    // which Windows probes page by page on entry, so a silent call must not enter one.
    void WriteLine(const win::WCHAR* text) const;
    void WriteValueLine(const win::WCHAR* text, int value) const;
    void WriteTextLine(const win::WCHAR* label, const win::WCHAR* text) const;
    void BuildLineHead(win::WCHAR* line) const;

    win::WCHAR prefix[kPrefixSize];
    int timeStampEnabled;
    win::DWORD debugLevel;
};
