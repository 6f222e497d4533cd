/*
 * Checks the path from a raw command line to a command message: the program name is cut off, the
 * remaining tail is matched against the switches, and a switch's index selects a registered window
 * message. The stages agree on exact text: the tail keeps its trailing blanks and the match takes
 * the whole tail, so a stray blank means no command. The index also links the switch table to the
 * message numbers, and -1 stands for no match throughout.
 */
#include "harness.h"

#include "platform/windows.h"
#include "shell/CommandLine.h"

#include <string>

namespace {

TEST(CommandLineTail, ProgramNameEndsAtABlankOutsideQuotes) {
    struct Case {
        const char16_t* commandLine;
        const char16_t* tail;
    };
    // In a"b c"d /AT the first quote opens inside the name, so the blank after b doesn't end it;
    // the second closes, and the blank after d does.
    const Case cases[] = {
        {u"orientix.exe", u""},
        {u"orientix.exe /PP", u"/PP"},
        {u"orientix.exe    /PP  ", u"/PP  "}, // trailing blanks stay part of the tail
        {u"\"C:\\Program Files\\Orientix\\orientix.exe\" /e", u"/e"},
        {u"\"C:\\Program Files\\Orientix\\orientix.exe\"", u""},
        {u"C:\\Progra~1\\orientix.exe\t\r\n/C", u"/C"},
        {u"\"C:\\a b\\o.exe\" \"/PP\"", u"\"/PP\""},
        {u"\"unbalanced quote /PP", u""}, // the name runs to the end
        {u"a\"b c\"d /AT", u"/AT"},       // quotes toggle inside the name too
        {u"", u""},
        {u"o.exe /PP /C", u"/PP /C"},
    };
    for (const Case& c : cases) {
        // The copy into a string makes this compare characters, not pointers.
        EXPECT_EQ(std::u16string(CommandLineTail(c.commandLine)), c.tail)
            << harness::Narrow(c.commandLine);
    }
    EXPECT_EQ(std::u16string(CommandLineTail(nullptr)), u"");
}

TEST(CommandSwitches, WholeTailWithoutRegardToCase) {
    struct Case {
        const char16_t* tail;
        // The end switch has no index: /e gives -1 here and true in end, so callers must ask both
        // functions.
        int index;
        bool end;
    };
    const Case cases[] = {
        {u"/PP", CMD_PAUSE, false},
        {u"/pp", CMD_PAUSE, false},
        {u"/Pr", CMD_RESUME, false},
        {u"/pt", CMD_PAUSE_TOGGLE, false},
        {u"/AE", CMD_AUTOPAUSE_ON, false},
        {u"/ad", CMD_AUTOPAUSE_OFF, false},
        {u"/aT", CMD_AUTOPAUSE_TOGGLE, false},
        {u"/c", CMD_CALIBRATE, false},
        {u"/e", -1, true},
        {u"/E", -1, true},
        {u"/PP ", -1, false},
        {u"/PP /C", -1, false},
        {u" /PP", -1, false},
        {u"", -1, false},
        {u"/X", -1, false},
        {u"/e ", -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchCommandSwitch(c.tail), c.index) << harness::Narrow(c.tail);
        EXPECT_EQ(IsEndSwitch(c.tail), c.end) << harness::Narrow(c.tail);
    }
}

class CommandMessagesTest : public harness::PlatformTest {};

TEST_F(CommandMessagesTest, NamesAreTheResidentNameAndTheSwitchInUpperCase) {
    CommandMessages messages;
    RegisterCommandMessages(messages);
    for (int i = 0; i < kCommandCount; ++i) {
        std::u16string name = std::u16string(kResidentName) + kCommandSwitches[i];
        // Windows gives the same number for the same name throughout a session, so registering the
        // name again must return the stored number.
        EXPECT_EQ(messages.number[i], win::RegisterWindowMessageW(name.c_str())) << i;
        EXPECT_EQ(messages.IndexOf(messages.number[i]), i);
    }
    // Spelled out in full, so that a change to the resident name or the switch text can't pass
    // unnoticed.
    EXPECT_EQ(win::RegisterWindowMessageW(u"KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3/PP"),
              messages.number[CMD_PAUSE]);
    EXPECT_EQ(messages.IndexOf(0), -1);
    EXPECT_EQ(messages.IndexOf(win::WM_TIMER), -1);
    // Message 0 is WM_NULL, which must not be taken for a command even before the numbers are
    // registered.
    CommandMessages unregistered;
    EXPECT_EQ(unregistered.IndexOf(0), -1);
}

} // namespace
