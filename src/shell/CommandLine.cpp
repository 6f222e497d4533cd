/*
 * Maps switches and registered window messages onto one table index. The tail of a command line
 * gives the index by text, a received message gives it by number. IndexOf finds nothing until the
 * numbers have been registered.
 */
#include "shell/CommandLine.h"

#include "platform/strings.h"
#include "platform/windows.h"

int CommandMessages::IndexOf(win::UINT message) const {
    // A failed or pending registration leaves 0 in the array, which would otherwise match here.
    if (message == 0) {
        return -1;
    }
    for (int i = 0; i < kCommandCount; ++i) {
        if (number[i] == message) {
            return i;
        }
    }
    return -1;
}

const win::WCHAR* CommandLineTail(const win::WCHAR* commandLine) {
    if (commandLine == nullptr) {
        return u"";
    }
    const win::WCHAR* p = commandLine;
    bool quoted = false;
    // With "C:\A B\x.exe" /e the blank after A is inside quotes and passed over; the tail is /e.
    for (; *p != 0; ++p) {
        if (*p == u'"') {
            quoted = !quoted;
        } else if (*p <= u' ' && !quoted) {
            break;
        }
    }
    while (*p != 0 && *p <= u' ') {
        ++p;
    }
    return p;
}

win::UINT RegisterCommandMessage(CommandMessages& messages, int index) {
    win::WCHAR name[128];
    win::StringCchCopyW(name, 128, kResidentName);
    win::StringCchCatW(name, 128, kCommandSwitches[index]);
    win::CharUpperW(name);
    messages.number[index] = win::RegisterWindowMessageW(name);
    return messages.number[index];
}

void RegisterCommandMessages(CommandMessages& messages) {
    for (int i = 0; i < kCommandCount; ++i) {
        RegisterCommandMessage(messages, i);
    }
}

int MatchCommandSwitch(const win::WCHAR* tail) {
    for (int i = 0; i < kCommandCount; ++i) {
        // /pp gives 0, but /PP with a trailing blank gives -1.
        if (win::lstrcmpiW(tail, kCommandSwitches[i]) == 0) {
            return i;
        }
    }
    return -1;
}

bool IsEndSwitch(const win::WCHAR* tail) {
    return win::lstrcmpiW(tail, kEndSwitch) == 0;
}
