/*
 * Checks a UTF-16 string whose copies share one reference-counted block until one of them is
 * written. The tests compare block addresses, counts and capacities as well as texts, because a
 * needless copy or a lost reference would not show in the text. Empty strings start on one static
 * block; other blocks come in capacity steps, which decide whether a longer text stays in place or
 * moves. Direct writing goes through GetBuffer and must be closed with ReleaseBuffer, which sets
 * the length again. The last test covers the path string's closing backslash.
 */
#include "harness.h"

#include "cclib/CcString.h"
#include "cclib/CcStringPath.h"

#include <string>

namespace {

// Reads up to the first zero and ignores the stored length, which is why the tests check GetLength
// separately.
std::u16string Text(const CcString& s) {
    return std::u16string(s.c_str());
}

// Exposes AllocBuffer, which the class keeps to itself.
class Probe : public CcString {
public:
    // Gives up the block of the previous call first, so that one probe can try length after
    // length.
    int CapacityAfterAlloc(int n) {
        Release();
        AllocBuffer(n);
        return Data()->capacity;
    }
};

TEST(CcString, AllocBufferCapacityClasses) {
    struct Case {
        int length;
        int capacity;
    };
    // Capacities step through 64, 128, 256 and 512, and above that match the length exactly: 65
    // gives 128, but 513 gives 513. The lengths lie on both sides of each step.
    const Case cases[] = {{1, 64},    {64, 64},   {65, 128},  {128, 128}, {129, 256},
                          {256, 256}, {257, 512}, {512, 512}, {513, 513}, {2000, 2000}};
    Probe probe;
    for (const Case& c : cases) {
        EXPECT_EQ(probe.CapacityAfterAlloc(c.length), c.capacity) << c.length;
    }
    probe.Release();
}

TEST(CcString, EmptyStringsShareTheStaticBlock) {
    CcString a;
    CcString b(u"");
    CcString c(a);
    EXPECT_EQ(a.GetData(), CcString::EmptyData());
    EXPECT_EQ(b.GetData(), CcString::EmptyData());
    EXPECT_EQ(c.GetData(), CcString::EmptyData());
    // The count stays at -1 although three strings point here: the static block is not counted.
    EXPECT_EQ(CcString::EmptyData()->refCount, -1);
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_EQ(a.c_str()[0], 0);
}

TEST(CcString, CopySharesUntilOneIsWritten) {
    CcString a(u"hello");
    CcString b(a);
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->refCount, 2);

    // Writing to b moves it to a block of its own and takes its reference off the old one, so the
    // count for a falls from 2 to 1.
    b.Append(6, u" world");
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_EQ(Text(a), u"hello");
    EXPECT_EQ(Text(b), u"hello world");
    EXPECT_EQ(a.GetData()->refCount, 1);

    CcString c(a);
    c.Assign(3, u"bye");
    EXPECT_EQ(Text(a), u"hello");
    EXPECT_EQ(Text(c), u"bye");
    EXPECT_EQ(a.GetData()->refCount, 1);
}

TEST(CcString, AppendingNothingChangesNothing) {
    CcString empty;
    empty.Append(0, u"x");
    EXPECT_EQ(empty.GetData(), CcString::EmptyData());

    CcString a(u"abc");
    CcString shared(a);
    // Appending zero characters must not unshare: the block and its count of 2 stay, although the
    // text argument is not empty.
    const CcStringData* block = a.GetData();
    shared.Append(0, u"x");
    EXPECT_EQ(shared.GetData(), block);
    EXPECT_EQ(block->refCount, 2);
    EXPECT_EQ(Text(shared), u"abc");
}

TEST(CcString, AppendKeepsABlockWithRoomAndMovesWhenFull) {
    CcString s(u"abc");
    const CcStringData* block = s.GetData();
    // 3 + 61 fills the capacity of 64 exactly, so the terminating zero is not part of the
    // capacity. One character more makes 65 and needs a new block of 128.
    std::u16string sixtyOne(61, u'x');
    s.Append(61, sixtyOne.c_str());
    EXPECT_EQ(s.GetData(), block);
    EXPECT_EQ(s.GetLength(), 64);
    s.Append(1, u"y");
    EXPECT_NE(s.GetData(), block);
    EXPECT_EQ(s.GetData()->capacity, 128);
    EXPECT_EQ(s.GetLength(), 65);
    EXPECT_EQ(Text(s), u"abc" + sixtyOne + u"y");
}

TEST(CcString, AppendToEmptyAllocates) {
    CcString s;
    s.Append(2, u"ab");
    EXPECT_NE(s.GetData(), CcString::EmptyData());
    EXPECT_EQ(Text(s), u"ab");
}

TEST(CcString, AssignReusesAnUnsharedBlockThatFits) {
    CcString s(u"abcdef");
    const CcStringData* block = s.GetData();
    s.Assign(2, u"xy");
    EXPECT_EQ(s.GetData(), block);
    EXPECT_EQ(Text(s), u"xy");
    s.Assign(0, u"");
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(Text(s), u"");
    std::u16string long100(100, u'z');
    // 100 characters exceed the first block's 64, so the string moves to the 128 step.
    s.Assign(100, long100.c_str());
    EXPECT_EQ(s.GetData()->capacity, 128);
    EXPECT_EQ(Text(s), long100);
}

TEST(CcString, CopyAssignmentSharesAndReleasesTheOldBlock) {
    CcString a(u"one");
    CcString b(u"two");
    b = a;
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->refCount, 2);
    const CcString& self = b; // through a reference: a self-assignment on purpose
    // Self-assignment must leave the count at 2, neither adding a reference nor dropping one.
    b = self;
    EXPECT_EQ(a.GetData()->refCount, 2);
}

TEST(CcString, GetBufferUnsharesAndReleaseBufferEndsAtFirstZero) {
    CcString a(u"abc");
    CcString b(a);
    // The shared block is left to a, and b gets its own with the text copied over, ready for
    // editing.
    win::WCHAR* buffer = b.GetBuffer(10);
    EXPECT_NE(b.GetData(), a.GetData());
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // This overwrites the old terminating zero. The new one at index 4 sets the length to 4, and
    // the 'z' behind it is not counted.
    buffer[3] = u'd';
    buffer[4] = 0;
    buffer[5] = u'z';
    b.ReleaseBuffer();
    EXPECT_EQ(b.GetLength(), 4);
    EXPECT_EQ(Text(b), u"abcd");
    EXPECT_EQ(Text(a), u"abc");
}

TEST(CcString, ReleaseBufferOfAFullBlockStopsAtTheCapacity) {
    CcString s;
    // All 64 places get filled and no zero is written, so the search for the end must stop at the
    // capacity.
    win::WCHAR* buffer = s.GetBuffer(64);
    for (int i = 0; i < 64; ++i) {
        buffer[i] = u'q';
    }
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 64);
    EXPECT_EQ(Text(s), std::u16string(64, u'q'));
}

TEST(CcStringPath, AddBackslash) {
    struct Case {
        const char16_t* path;
        const char16_t* expected;
    };
    // An empty path stays empty, since a lone backslash would name the root of the current drive.
    const Case cases[] = {
        {u"", u""},         {u"C:\\Lib\\", u"C:\\Lib\\"}, {u"C:\\Lib", u"C:\\Lib\\"},
        {u"Lib", u"Lib\\"}, {u"C:\\a\\b", u"C:\\a\\b\\"},
    };
    for (const Case& c : cases) {
        CcStringPath path{CcString(c.path)};
        path.AddBackslash();
        EXPECT_EQ(Text(path), c.expected) << harness::Narrow(c.path);
    }
}

} // namespace
