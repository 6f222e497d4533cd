// The offer button: its size and place for the screen's DPI and the turn, its arrow, and the
// whole program on the simulated tablet asking before it turns: the button appears without
// taking the focus from the window in front, a tap turns the display at once, and without a
// tap the button goes after OfferSeconds and the display stays.
#include "app_fixture.h"

#include "platform/display.h"
#include "platform/input.h"
#include "shell/OfferButton.h"

namespace {

using shelltest::AppTest;
using shelltest::Contains;

TEST(OfferButtonGeometry, AFingertipAtEveryDpi) {
    struct Case {
        int dpi, side;
    };
    // The sizes are 38 px scaled by DPI over 96 and rounded: at 120 DPI 47.5 becomes 48, at 144 it
    // is exactly 57, at 192 exactly 76.
    for (const Case c : {Case{96, 38}, Case{120, 48}, Case{144, 57}, Case{192, 76}}) {
        EXPECT_EQ(OfferButtonSide(c.dpi), c.side) << c.dpi;
        // Back to millimetres at 25.4 to the inch: 38 px at 96 DPI is 10.05 mm, 48 px at 120 DPI
        // is 10.16 mm. The floor of 9.0 leaves room for rounding.
        EXPECT_GE(OfferButtonSide(c.dpi) * 25.4 / c.dpi, 9.0) << c.dpi;
    }
}

TEST(OfferButtonGeometry, StandsAtTheEdgeThatBecomesTheTop) {
    struct Case {
        int width, height;
        Direction from, to;
        win::RECT rect;
    };
    // 38 px at 96 DPI, 9 px in from the edge.
    const Case cases[] = {
        {1280, 800, 0, 90, {1233, 381, 1271, 419}},   // the right edge
        {1280, 800, 0, 180, {621, 753, 659, 791}},    // the bottom
        {1280, 800, 0, 270, {9, 381, 47, 419}},       // the left edge
        {800, 1280, 90, 0, {9, 621, 47, 659}},        // back by 270: the left edge
        {800, 1280, 270, 0, {753, 621, 791, 659}},    // on by 90: the right edge
        {800, 1280, 90, 270, {381, 1233, 419, 1271}}, // half round: the bottom
    };
    for (const Case& c : cases) {
        // Width and height are those of the display as it stands, so a start from 90 or 270 is
        // given 800 by 1280. The difference of to and from, taken round 360, picks the edge: 90 to
        // 0 is 270, the left edge. There left is 9, right is 9 + 38 = 47 and top is (1280 - 38) /
        // 2 = 621.
        win::RECT r = OfferButtonRect(c.width, c.height, 96, c.from, c.to);
        // Compared as vectors because RECT has no equality operator; a failure then prints all
        // four numbers.
        EXPECT_EQ((std::vector<long>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<long>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}))
            << c.from << " -> " << c.to;
    }
}

// Twice the signed area swept by the shaft around the button's centre: positive clockwise on a
// screen whose y grows downwards.
long Winding(const win::POINT* points, int count, int side) {
    long sum = 0;
    // Starting at 1 leaves the path open: no closing line from the last point to the first is
    // added. A step from (1, 0) to (0, 1), from the right to below the centre, gives 1 * 1 - 0 * 0
    // = 1, clockwise.
    for (int i = 1; i < count; ++i) {
        long ax = points[i - 1].x - side / 2, ay = points[i - 1].y - side / 2;
        long bx = points[i].x - side / 2, by = points[i].y - side / 2;
        sum += ax * by - ay * bx;
    }
    return sum;
}

TEST(OfferButtonGeometry, TheArrowTurnsAsTheDisplayWillAndStaysInside) {
    struct Case {
        Direction from, to;
        int sign;
    };
    for (int side : {38, 76}) {
        for (const Case c : {Case{0, 90, 1}, Case{0, 270, -1}, Case{90, 0, -1}, Case{0, 180, 1}}) {
            win::POINT points[kArrowPointsMost];
            int shaft = 0;
            // The points hold the shaft first and the head after it, and shaft receives the number
            // in the first part. So count - shaft is the size of the head, and Winding is given
            // shaft, not count.
            int count = OfferArrowPoints(side, c.from, c.to, points, shaft);
            ASSERT_EQ(count - shaft, 3) << "a triangle for the head";
            for (int i = 0; i < count; ++i) {
                EXPECT_TRUE(points[i].x >= 0 && points[i].x < side && points[i].y >= 0 &&
                            points[i].y < side)
                    << side << ": " << c.from << " -> " << c.to << ", point " << i;
            }
            // The shorter way round decides the sign: 0 to 270 is a quarter back, so
            // anticlockwise. A half turn has no shorter way and is expected clockwise.
            EXPECT_EQ(Winding(points, shaft, side) > 0 ? 1 : -1, c.sign)
                << side << ": " << c.from << " -> " << c.to;
        }
    }
}

class OfferProgramTest : public AppTest {
public:
    // Appends to the settings text and writes the file at once; the tests call it before Start, so
    // the lines are there when the program starts.
    void AskBeforeTurn(const char* lines) {
        settingIni += lines;
        WriteSettingIni();
    }
    // Held upright on the screen's left edge: the display would turn to 90.
    void HoldTurned() {
        M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, -40, 100);
    }
    // Searches afresh on each call, because the window can come and go between two steps of a
    // script; null when there is no window of the class.
    const sim::Window* Button() {
        for (const sim::Window* w : M().windows.Windows()) {
            if (w->className == kOfferClassName) {
                return w;
            }
        }
        return nullptr;
    }
    bool ButtonShown() { return Button() != nullptr && Button()->visible; }
    // Needs an existing button, as the result of Button is dereferenced unchecked. The tests
    // therefore assert ButtonShown first.
    win::POINT Middle() {
        const win::RECT& r = Button()->rect;
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Another program's window in front, with the focus.
    win::HWND Editor() {
        win::HWND editor = M().windows.AddForeignWindow(u"Notepad", u"notes", 0x2A00);
        M().input.foreground = editor;
        return editor;
    }
    bool Turned() { return !M().display.ApplyLog().empty(); }
};

TEST_F(OfferProgramTest, ATapTurnsAtOnceAndTheWindowInFrontKeepsTheFocus) {
    AskBeforeTurn("[Offer]\r\nAskBeforeTurn=1\r\nOfferSeconds=5\r\n");
    M().windows.dpi = 144;
    HoldTurned();
    win::HWND editor = Editor();
    Start(u"", [&](sim::IdleScript& s) {
        s.Wait(3000).Then([&] {
            // A failed ASSERT leaves only this step's lambda: it protects the dereference of
            // Button below, while the later steps still run.
            ASSERT_TRUE(ButtonShown());
            EXPECT_FALSE(Turned()) << "past the turn's hold, the display waits for the tap";
            const sim::Window& b = *Button();
            EXPECT_EQ(b.exStyle &
                          (win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE),
                      win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE);
            EXPECT_EQ(b.rect.right - b.rect.left, 57) << "10 mm at 144 DPI";
            // The margin of 9 px at 96 DPI is 13.5 at 144, rounded to 14.
            EXPECT_EQ(b.rect.right, 1280 - 14) << "the right edge becomes the top";
            EXPECT_FALSE(b.drawn.empty()) << "painted";
            EXPECT_EQ(M().input.foreground, editor);
            EXPECT_EQ(M().windows.Click(Middle()), b.hwnd);
        });
        s.Wait(10).Then([&] {
            EXPECT_TRUE(Turned());
            EXPECT_EQ(M().display.monitors[0].rotation, win::DISPLAYCONFIG_ROTATION_ROTATE90);
            EXPECT_FALSE(ButtonShown());
            EXPECT_EQ(M().input.foreground, editor) << "the tap took no focus";
            EXPECT_TRUE(Contains(Trace(), u"INI::Offer Ask Before Turn = 1 (0x00000001)"));
        });
        // Waits beyond the five seconds of the offer, to show that its expiry adds no second
        // change after the tap.
        s.Wait(5000).Then([&] { EXPECT_EQ(M().display.ApplyLog().size(), 1u); });
    });
}

TEST_F(OfferProgramTest, WithoutATapTheButtonGoesAndIsNotOfferedAgainUntilLeft) {
    AskBeforeTurn("[Offer]\r\nAskBeforeTurn=1\r\nOfferSeconds=3\r\n");
    HoldTurned();
    // Declared outside the steps, so that the place noted while the button stood can be tapped
    // after it has gone.
    win::POINT at{};
    Start(u"", [&](sim::IdleScript& s) {
        s.Wait(1500).Then([&] {
            ASSERT_TRUE(ButtonShown());
            at = Middle();
        });
        // The button was up by 1.5 s, so its three seconds end by 4.5 s at the latest, which is
        // when this step runs.
        s.Wait(3000).Then([&] {
            EXPECT_FALSE(ButtonShown()) << "gone after three seconds";
            EXPECT_EQ(M().windows.Click(at), nullptr) << "nothing of ours left to tap";
        });
        s.Wait(10000).Then([&] {
            EXPECT_FALSE(ButtonShown()) << "not offered again while the tablet stays";
            M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, 0, 64);
        });
        s.Wait(1500).Then([&] { HoldTurned(); });
        s.Wait(1500).Then([&] { EXPECT_TRUE(ButtonShown()) << "left and back: offered again"; });
    });
    EXPECT_FALSE(Turned());
}

TEST_F(OfferProgramTest, PausingTakesTheButtonAwayAtOnceEvenWithTheTimerStopped) {
    // An offer of 30 s outlasts the script of about 6 s, so expiry cannot be what takes the button
    // away.
    AskBeforeTurn(
        "[Offer]\r\nAskBeforeTurn=1\r\nOfferSeconds=30\r\n[Power]\r\nStopTimerWhenIdle=1\r\n");
    SetSystem("EnableGainControl", "0"); // paused, the observing timer then stops
    HoldTurned();
    win::POINT at{};
    Start(u"", [&](sim::IdleScript& s) {
        s.Wait(1500).Then([&] {
            ASSERT_TRUE(ButtonShown());
            at = Middle();
            PostCommand(CMD_PAUSE);
        });
        s.Wait(10).Then([&] {
            EXPECT_FALSE(ButtonShown());
            EXPECT_EQ(M().windows.Click(at), nullptr);
        });
        s.Wait(3000).Then([&] { PostCommand(CMD_RESUME); });
        s.Wait(1500).Then([&] { EXPECT_TRUE(ButtonShown()) << "resumed: offered afresh"; });
    });
    EXPECT_FALSE(Turned());
}

TEST_F(OfferProgramTest, OffTheDisplayTurnsAsAlwaysAndNoButtonIsMade) {
    HoldTurned();
    Start(u"", [&](sim::IdleScript& s) {
        s.Wait(3000).Then([&] {
            EXPECT_TRUE(Turned());
            // Null is stricter than ButtonShown being false: not even a hidden window of the class
            // may exist.
            EXPECT_EQ(Button(), nullptr);
        });
    });
}

} // namespace
