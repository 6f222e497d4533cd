// The string functions of Kernel32 and the C runtime as the system uses them.
#include "harness.h"

#include "platform/strings.h"

namespace {

TEST(StringsContract, CompareIgnoresCaseForSwitches) {
    EXPECT_EQ(win::lstrcmpiW(u"/pp", u"/PP"), 0);
    EXPECT_EQ(win::lstrcmpiW(u"/Pp", u"/PP"), 0);
    EXPECT_EQ(win::lstrcmpiW(u"/E", u"/e"), 0);
    // A trailing space counts as a difference, so a switch has to be cut out exactly before it is
    // compared.
    EXPECT_NE(win::lstrcmpiW(u"/PP ", u"/PP"), 0);
    EXPECT_NE(win::lstrcmpiW(u"", u"/PP"), 0);
    EXPECT_EQ(win::lstrcmpiW(u"", u""), 0);
}

TEST(StringsContract, CopyTruncatesToMaxLengthMinusOneAndTerminates) {
    char16_t buffer[8];
    // The limit includes the terminator: 5 leaves room for four characters.
    win::lstrcpynW(buffer, u"abcdefghij", 5);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    win::lstrcpynW(buffer, u"ab", 8);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    // A limit of 1 has room for the terminator alone, so the earlier text is replaced by an empty
    // string.
    win::lstrcpynW(buffer, u"abc", 1);
    EXPECT_EQ(std::u16string(buffer), u"");
}

TEST(StringsContract, LengthAndLastCharacter) {
    EXPECT_EQ(win::lstrlenW(u""), 0);
    EXPECT_EQ(win::lstrlenW(u"C:\\Lib"), 6);
    const char16_t* path = u"C:\\Lib\\";
    // The backslashes stand at 2 and 6, and the search returns the later one.
    EXPECT_EQ(win::wcsrchr(path, u'\\'), path + 6);
    EXPECT_EQ(win::wcsrchr(u"x.dll", u'\\'), nullptr);
}

TEST(StringsContract, WtoiReadsLeadingInteger) {
    struct Case {
        const char16_t* text;
        int value;
    };
    // Leading blanks and one sign are skipped, but the sign must touch the digits, so "- 5" gives
    // 0. Leading zeros do not mean octal. Text without a number also gives 0, so the result cannot
    // tell it from a real zero.
    const Case cases[] = {
        {u"0", 0},
        {u"42", 42},
        {u"  17  ", 17},
        {u"\t-3", -3},
        {u"+8", 8},
        {u"12abc", 12},
        {u"word", 0},
        {u"", 0},
        {u"- 5", 0},
        {u"007", 7},
        {u"2147483647", 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::_wtoi(c.text), c.value) << harness::Narrow(c.text);
    }
}

TEST(StringsContract, WtoiSaturatesHugeNumbers) {
    EXPECT_EQ(win::_wtoi(u"99999999999999999999"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so its negative is no plain
    // int literal.
    EXPECT_EQ(win::_wtoi(u"-99999999999999999999"), -2147483647 - 1);
}

TEST(StringsContract, UpperCaseOfCommandNames) {
    // An array, not a pointer to the literal, because the conversion writes in place.
    char16_t name[] = u"kvox5e2a/pp/e";
    win::CharUpperW(name);
    EXPECT_EQ(std::u16string(name), u"KVOX5E2A/PP/E");
}

TEST(StringsContract, SafeCopiesTruncateAndAlwaysTerminate) {
    char16_t buffer[6];
    EXPECT_EQ(win::StringCchCopyW(buffer, 6, u"abcdefgh"), win::STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"abcde");
    EXPECT_EQ(win::StringCchCopyW(buffer, 6, u"ab"), win::S_OK);
    // Builds on the "ab" of the copy before: three more characters and the terminator fill the six
    // places, and "fg" is dropped.
    EXPECT_EQ(win::StringCchCatW(buffer, 6, u"cdefg"), win::STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"abcde");
}

TEST(StringsContract, FormatsTheSystemUses) {
    char16_t buffer[128];
    win::StringCchPrintfW(buffer, 128, u"%d/%02d/%02d %02d:%02d(%02d) ", 2026, 3, 7, 9, 5, 4);
    EXPECT_EQ(std::u16string(buffer), u"2026/03/07 09:05(04) ");
    // In this wide function %s takes a wide string, and -1 printed through %X shows all 32 bits.
    win::StringCchPrintfW(buffer, 128, u"%s %d (0x%08X)", u"v", -1, 0xFFFFFFFFu);
    EXPECT_EQ(std::u16string(buffer), u"v -1 (0xFFFFFFFF)");
    win::StringCchPrintfW(buffer, 128, u"0x%04x|%s%s|%%", 0x40C, u"a", u"b");
    EXPECT_EQ(std::u16string(buffer), u"0x040c|ab|%");
    win::StringCchPrintfW(buffer, 128, u"\\\\.\\PhysicalDrive%d", 12);
    EXPECT_EQ(std::u16string(buffer), u"\\\\.\\PhysicalDrive12");
    // Five places hold four characters and the terminator; the error is returned although the
    // shortened text is usable.
    EXPECT_EQ(win::StringCchPrintfW(buffer, 5, u"%s", u"abcdef"),
              win::STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
}

} // namespace
