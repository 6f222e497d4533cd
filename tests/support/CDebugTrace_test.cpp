/*
 * These tests store a debug level in the registry, build a CDebugTrace that takes its level from
 * there, and compare what harness::DebugCapture records with the exact expected text. The level
 * has to be written before the trace is built, and a capture has to be open before the call whose
 * output it collects. ExpectLine covers the one-line case including the time stamp, while the
 * cutting tests read the captured lines themselves. The last test runs only on the simulated
 * platform, because it sets the clock.
 */
#include "alloc_counter.h"
#include "harness.h"

#include "platform/strings.h"
#include "platform/time.h"
#include "support/CDebugTrace.h"

#include <string>

namespace {

using harness::kProductKey;
using win::HKEY_LOCAL_MACHINE;

// Builds the stamp as the trace is expected to write it, with the seconds in parentheses and one
// closing blank, for example "2027/01/02 03:04(05) ". With a four-digit year that is 21
// characters, well within the buffer.
std::u16string Stamp(const win::SYSTEMTIME& t) {
    win::WCHAR buffer[64];
    win::StringCchPrintfW(buffer, 64, u"%d/%02d/%02d %02d:%02d(%02d) ", t.wYear, t.wMonth, t.wDay,
                          t.wHour, t.wMinute, t.wSecond);
    return buffer;
}

class CDebugTraceTest : public harness::PlatformTest {
protected:
    void EnableLevel(win::DWORD level) {
        SetDword(HKEY_LOCAL_MACHINE, kProductKey, u"DebugLevel", level);
    }

    CDebugTrace MakeTrace() { return CDebugTrace(u"KvOrientix", 1, kProductKey, u"DebugLevel"); }

    // Runs one trace call and checks the whole line it wrote. The stamp is taken around the
    // call, so the check also holds on a real clock that moves on a second meanwhile.
    template <typename Call>
    void ExpectLine(Call call, const std::u16string& message) {
        harness::DebugCapture capture;
        win::SYSTEMTIME before;
        win::SYSTEMTIME after;
        win::GetLocalTime(&before);
        call();
        win::GetLocalTime(&after);
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        std::u16string first = u"KvOrientix " + Stamp(before) + message;
        std::u16string second = u"KvOrientix " + Stamp(after) + message;
        EXPECT_TRUE(lines[0] == first || lines[0] == second)
            << harness::Narrow(lines[0]) << "\nexpected\n"
            << harness::Narrow(first);
    }
};

TEST_F(CDebugTraceTest, SilentWithoutDebugLevel) {
    CDebugTrace trace = MakeTrace();
    EXPECT_EQ(trace.GetDebugLevel(), 0u);
    harness::DebugCapture capture;
    trace.Trace(u"Application Start", 1);
    trace.TraceValue(u"- Gravity Direction = ", 90, 1);
    trace.TraceText(u"Command line option", u"/PP", 1);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(CDebugTraceTest, SilentAtLevelZeroExceptForLevelZeroCalls) {
    EnableLevel(0);
    CDebugTrace trace = MakeTrace();
    harness::DebugCapture capture;
    trace.Trace(u"x", 1);
    EXPECT_TRUE(capture.Lines().empty());
    // A call is compared with the stored level rather than with zero: at level 0 a call of level 1
    // is dropped, but a call of level 0 still gets through.
    ExpectLine([&] { trace.Trace(u"level zero", 0); }, u"level zero\r\n");
}

TEST_F(CDebugTraceTest, AnyLevelFromOneWritesEveryLine) {
    // The largest DWORD checks that the comparison is unsigned. Taken as a signed number it would
    // be -1, below the call's level of 1, and the line would be missing.
    for (win::DWORD level : {1u, 2u, 0xFFFFFFFFu}) {
        EnableLevel(level);
        CDebugTrace trace = MakeTrace();
        EXPECT_EQ(trace.GetDebugLevel(), level);
        ExpectLine([&] { trace.Trace(u"Application Start", 1); }, u"Application Start\r\n");
    }
}

TEST_F(CDebugTraceTest, LevelIsTheValuesBytesWhateverItsType) {
    const unsigned char one[] = {1};
    // A single stored byte must give exactly 1, so the other three bytes of the level have to be
    // zero before the read.
    SetRaw(HKEY_LOCAL_MACHINE, kProductKey, u"DebugLevel", win::REG_BINARY, one, 1);
    EXPECT_EQ(MakeTrace().GetDebugLevel(), 1u);

    const unsigned char five[] = {5, 0, 0, 0, 0};
    // The first four bytes alone would read as 5, so a level of 0 shows that a failed read leaves
    // nothing of the value behind.
    SetRaw(HKEY_LOCAL_MACHINE, kProductKey, u"DebugLevel", win::REG_BINARY, five, 5);
    EXPECT_EQ(MakeTrace().GetDebugLevel(), 0u); // longer than 4 bytes: read fails
}

TEST_F(CDebugTraceTest, LineFormats) {
    EnableLevel(1);
    CDebugTrace trace = MakeTrace();
    // The label ends in a blank and the format adds another, hence the two blanks before 90. The
    // hexadecimal part is padded to eight digits.
    ExpectLine([&] { trace.TraceValue(u"- Gravity Direction = ", 90, 1); },
               u"- Gravity Direction =  90 (0x0000005A)\r\n");
    // The same value appears signed in decimal and as its 32-bit pattern in hexadecimal.
    ExpectLine([&] { trace.TraceValue(u"- Rotation Dir : ", -1, 1); },
               u"- Rotation Dir :  -1 (0xFFFFFFFF)\r\n");
    ExpectLine([&] { trace.TraceText(u"Command line option", u"/PP", 1); },
               u"Command line option/PP\r\n");
    ExpectLine([&] { trace.Trace(u"", 1); }, u"\r\n");
}

TEST_F(CDebugTraceTest, LongMessageIsCutTo4095CharactersWithoutLineEnd) {
    EnableLevel(1);
    CDebugTrace trace = MakeTrace();
    std::u16string message(5000, u'm');
    harness::DebugCapture capture;
    trace.Trace(message.c_str(), 1);
    trace.TraceValue(message.c_str(), 1, 1);
    trace.TraceText(message.c_str(), u"tail", 1);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Prefix and stamp count towards the 4095 characters: 11 for "KvOrientix " and 21 for the
    // stamp leave 4063 for the message. A capture that holds less per line lowers the expectation.
    std::size_t expected = std::min<std::size_t>(4095, harness::DebugCapture::Limit());
    for (const auto& line : lines) {
        EXPECT_EQ(line.size(), expected);
        EXPECT_EQ(line.substr(0, 11), u"KvOrientix ");
        // An 'm' at the end proves that the number, the "tail" text and the line end were all cut
        // off.
        EXPECT_EQ(line.back(), u'm');
    }
}

TEST_F(CDebugTraceTest, LineThatJustFitsLosesPartOfItsLineEnd) {
    EnableLevel(1);
    // The 0 leaves the time stamp out, so the text before the message is just the two characters
    // "P " and the lengths can be fixed exactly.
    CDebugTrace trace(u"P", 0, kProductKey, u"DebugLevel");
    std::u16string message(4093, u'x'); // "P " + 4093 = 4095: the line end does not fit
    harness::DebugCapture capture;
    trace.Trace(message.c_str(), 1);
    message.pop_back(); // 4094 characters: only the carriage return fits
    trace.Trace(message.c_str(), 1);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The last characters can be compared only if the capture holds a whole line; otherwise just
    // the number of lines is checked.
    if (harness::DebugCapture::Limit() >= 4095) {
        EXPECT_EQ(lines[0], u"P " + std::u16string(4093, u'x'));
        EXPECT_EQ(lines[1], u"P " + std::u16string(4092, u'x') + u"\r");
    }
}

TEST_F(CDebugTraceTest, PrefixIsCutTo511CharactersAndTheBlankMustFit) {
    EnableLevel(1);
    std::u16string longPrefix(600, u'p');
    CDebugTrace trace(longPrefix.c_str(), 0, kProductKey, u"DebugLevel");
    harness::DebugCapture capture;
    trace.Trace(u"m", 1);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The prefix fills all 511 places, so the blank that normally follows it is dropped and the
    // message comes directly after the last 'p'.
    EXPECT_EQ(lines[0], std::u16string(511, u'p') + u"m\r\n");
}

TEST_F(CDebugTraceTest, NoTraceCallAllocates) {
    EnableLevel(1);
    CDebugTrace trace = MakeTrace();
    // This key does not exist, so the trace stays silent. Its call belongs to the count as well,
    // since the silent path must not allocate either.
    CDebugTrace silent(u"KvOrientix", 1, u"Software\\OrientixTests\\Absent", u"DebugLevel");
    harness::DebugCapture capture;
    capture.Clear();
    std::size_t count = 0;
    {
        harness::CountAllocations counter;
        trace.Trace(u"Application Start", 1);
        trace.TraceValue(u"- Gravity Direction = ", 90, 1);
        trace.TraceText(u"Command line option", u"/PP", 1);
        silent.Trace(u"never", 1);
        // The count is taken before the scope ends and checked outside it, so that allocations
        // made by the checks or by Lines() are not included.
        count = counter.Count();
    }
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(capture.Lines().size(), 3u);

    // The counter itself sees an allocation on this thread.
    harness::CountAllocations control;
    void* probe = ::operator new(16); // a call, not a new-expression: never elided
    ::operator delete(probe);
    EXPECT_EQ(control.Count(), 1u);
}

} // namespace

#if defined(ORIENTIX_BACKEND_SIM)
#include "platform/sim/machine.h"

namespace {

TEST_F(CDebugTraceTest, TimeStampOnAFixedClock) {
    SetDword(HKEY_LOCAL_MACHINE, kProductKey, u"DebugLevel", 1);
    win::SYSTEMTIME t{};
    t.wYear = 2027;
    t.wMonth = 1;
    t.wDay = 2;
    t.wHour = 3;
    t.wMinute = 4;
    t.wSecond = 5;
    // One millisecond before the next second, so that the Sleep(1) below is enough to turn 05 into
    // 06 in the second line.
    t.wMilliseconds = 999;
    sim::Machine::Current().clock.SetLocalTime(t);
    CDebugTrace trace = MakeTrace();
    harness::DebugCapture capture;
    trace.TraceValue(u"- Gravity Direction = ", 90, 1);
    win::Sleep(1); // the clock moves on into the next second
    trace.Trace(u"Normal End", 1);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              u"KvOrientix 2027/01/02 03:04(05) - Gravity Direction =  90 (0x0000005A)\r\n");
    EXPECT_EQ(lines[1], u"KvOrientix 2027/01/02 03:04(06) Normal End\r\n");
}

} // namespace
#endif
