// The command line of a start and the command messages that steer the resident copy.
//
// Every start registers the same seven message names (the resident name followed by the switch,
// in upper case), so a start with a switch and the resident copy agree on the numbers.
#pragma once

#include "platform/types.h"

// Class name of the hidden main window, name of the single-instance mutex, stem of the command
// message names.
inline constexpr const win::WCHAR* kResidentName = u"KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3";

inline constexpr int kCommandCount = 7;
// In table order: pause, resume, pause toggle, auto-pause on, off, toggle, calibration.
inline constexpr const win::WCHAR* kCommandSwitches[kCommandCount] = {
    u"/PP", u"/PR", u"/PT", u"/AE", u"/AD", u"/AT", u"/C"};
inline constexpr const win::WCHAR* kEndSwitch = u"/e";

enum CommandIndex {
    CMD_PAUSE = 0,
    CMD_RESUME = 1,
    CMD_PAUSE_TOGGLE = 2,
    CMD_AUTOPAUSE_ON = 3,
    CMD_AUTOPAUSE_OFF = 4,
    CMD_AUTOPAUSE_TOGGLE = 5,
    CMD_CALIBRATE = 6,
};

// The registered numbers of the seven command messages; 0 matches nothing.
struct CommandMessages {
    win::UINT number[kCommandCount] = {};

    // The table index of a message, or -1.
    int IndexOf(win::UINT message) const;
};

// The command line without the program name: the name ends at the first blank or control
// character outside double quotes; the blanks and control characters after it are skipped.
const win::WCHAR* CommandLineTail(const win::WCHAR* commandLine);

// Registers the resident name followed by the switch, upper-cased, cut to 127 characters.
win::UINT RegisterCommandMessage(CommandMessages& messages, int index);
void RegisterCommandMessages(CommandMessages& messages);

// The index of the command switch that the whole tail is (ignoring case), or -1.
int MatchCommandSwitch(const win::WCHAR* tail);
bool IsEndSwitch(const win::WCHAR* tail);
