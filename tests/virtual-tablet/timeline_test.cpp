// The timeline watches the simulated machine: each change the program makes shows once, at its
// virtual time, next to the trace lines that led to it.
#include "timeline.h"

#include "devices/CDisplayMgr.h"
#include "platform/debug.h"
#include "platform/dialogs.h"
#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"
#include "setup.h"

#include <gtest/gtest.h>

namespace {

using win::HKEY_CURRENT_USER;

class TimelineTest : public ::testing::Test {
protected:
    // Every debug line the program writes now goes to the timeline. The members exist by the time
    // this body runs, so the callback can use them.
    TimelineTest() {
        machine.debugOutput.onWrite = [this](std::u16string_view line) { timeline.Trace(line); };
    }
    // Members are destroyed in reverse order, the timeline before the machine. Unhooking first
    // keeps a late debug line from calling into a timeline that is gone.
    ~TimelineTest() override { machine.debugOutput.onWrite = nullptr; }

    sim::Machine machine;
    // Must stay below the machine, which it is built from.
    vt::Timeline timeline{machine};
};

TEST_F(TimelineTest, EachChangeShowsOnceAtItsTime) {
    // The first poll takes the starting state that later polls compare with.
    timeline.Poll(); // the machine as it starts is no change
    EXPECT_TRUE(timeline.Lines().empty());

    machine.clock.Advance(200);
    machine.registry.SetDword(HKEY_CURRENT_USER, vt::kProductKey, u"Pause", 0);
    machine.registry.SetDword(HKEY_CURRENT_USER, vt::kProductKey, u"InitStatus", 0);
    timeline.Poll();
    // The same value again makes no line: polls compare values and do not count writes.
    machine.registry.SetDword(HKEY_CURRENT_USER, vt::kProductKey, u"Pause", 0); // written again
    timeline.Poll();

    machine.clock.Advance(1300);
    CDisplayMgr display;
    ASSERT_EQ(display.Initialize(), 1);
    ASSERT_EQ(display.SetRotation(90), 1);
    // Polled before the user's event, so that the turn stands above it in the expected lines.
    timeline.Poll();
    timeline.UserEvent("menu pause");
    machine.registry.SetDword(HKEY_CURRENT_USER, vt::kProductKey, u"Pause", 1);
    win::MessageBoxW(nullptr, u"Calibrate?\r\n\r\nNow.", u"Orientix Utility", win::MB_OKCANCEL);
    timeline.Poll();

    machine.clock.Advance(500);
    sim::InstallAccessLibrary(machine);
    // The gain is set to 1 here and again after the poll, but the expected lines name it once.
    machine.embeddedController.SetAntennaGainControl(1);
    timeline.Poll();
    machine.embeddedController.SetAntennaGainControl(1); // the same gain again
    // Makes the display refuse the next configuration with error 31, so SetRotation returns 0 and
    // the picture stays at 90.
    machine.display.applyResult = 31;
    EXPECT_EQ(display.SetRotation(0), 0);
    // No poll follows the refused turn, so Finish has to pick it up itself. It also sets the end
    // of the series: 200 + 1300 + 500 = 2000 ms.
    timeline.Finish();

    const std::vector<std::string> expected = {
        "    0.200    registry   Pause = 0",
        "    0.200    registry   InitStatus = 0",
        "    1.500    display    turned to 90 (portrait)",
        "    1.500  > menu pause",
        "    1.500    registry   Pause = 1",
        "    1.500    dialog     \"Orientix Utility\": Calibrate? / Now. [OK, Cancel] -> OK",
        "    2.000    gain       antenna gain set high",
        "    2.000    display    refused the new configuration (error 31)",
    };
    EXPECT_EQ(timeline.Lines(), expected);

    const vt::Series& s = timeline.Data();
    // The start and the one turn; the refused turn adds no step.
    ASSERT_EQ(s.display.size(), 2u);
    EXPECT_EQ(s.display[1].t, 1500u);
    EXPECT_EQ(s.display[1].value, 90);
    ASSERT_EQ(s.paused.size(), 2u);
    EXPECT_EQ(s.paused[1].t, 1500u);
    EXPECT_EQ(s.gain.back().value, 1);
    EXPECT_EQ(s.endMs, 2000u);
}

TEST_F(TimelineTest, ChangesStandBeforeTheTraceLineThatFollowsThem) {
    timeline.showTrace = true;
    timeline.Poll();
    win::OutputDebugStringW(u"KvOrientix #### Display Rotation Start ###\r\n");
    CDisplayMgr display;
    ASSERT_EQ(display.Initialize(), 1);
    ASSERT_EQ(display.SetRotation(270), 1);
    // Nothing polls between the turn and this line, so the trace call itself must look for changes
    // before it adds its text.
    win::OutputDebugStringW(u"KvOrientix ### OnRotationObserveTimer / Normal End\r\n");
    const std::vector<std::string> expected = {
        "    0.000  | KvOrientix #### Display Rotation Start ###",
        "    0.000    display    turned to 270 (portrait, flipped)",
        "    0.000  | KvOrientix ### OnRotationObserveTimer / Normal End",
    };
    EXPECT_EQ(timeline.Lines(), expected);

    timeline.showTrace = false;
    win::OutputDebugStringW(u"KvOrientix hidden\r\n");
    EXPECT_EQ(timeline.Lines().size(), 3u) << "without --trace the lines only mark the moment";
}

TEST_F(TimelineTest, SensorReadsAndFailedReadsMakeTheSensorSeries) {
    timeline.probe.gravity = [](const vt::Reading& r) -> std::optional<int> {
        return r.x >= 9 ? 0 : -1;
    };
    timeline.Poll();
    // The driver counts two reads but only one sample is handed over, so the next poll finds 2 - 1
    // = 1 failed read and dates it at the poll, 500 ms.
    machine.shockSensorDriver.sampleReads += 2; // two reads reached the driver
    timeline.SensorRead(vt::SampleOf(55, 0, 32));
    machine.clock.Advance(500);
    timeline.Poll(); // one of them failed
    // One read and one sample match, so no failure is added.
    machine.shockSensorDriver.sampleReads += 1;
    timeline.SensorRead(vt::SampleOf(0, 0, 64));
    timeline.Finish();
    const vt::Series& s = timeline.Data();
    ASSERT_EQ(s.sensor.size(), 3u);
    EXPECT_EQ(s.sensor[0].reading, (vt::Reading{55, 0, 32}));
    EXPECT_FALSE(s.sensor[1].ok);
    EXPECT_EQ(s.sensor[1].t, 500u);
    EXPECT_TRUE(s.sensor[2].ok);
    // Three sensor entries but two directions: the failed read and the flat sample at 500 ms both
    // give -1, and an unchanged value makes no new step.
    ASSERT_EQ(s.gravity.size(), 2u);
    EXPECT_EQ(s.gravity[0].value, 0);
    EXPECT_EQ(s.gravity[1].value, -1);
    EXPECT_EQ(s.gravity[1].t, 500u);
}

TEST(TimelineText, MachineTextForATerminal) {
    EXPECT_EQ(vt::Printable(u"E&xit", true), "Exit");
    // A doubled ampersand is a literal one and survives as a single character.
    EXPECT_EQ(vt::Printable(u"Save && E&xit", true), "Save & Exit");
    EXPECT_EQ(vt::Printable(u"E&xit"), "E&xit") << "only menu texts carry access keys";
    // A run of line breaks becomes one slash, and a tab becomes a space.
    EXPECT_EQ(vt::Printable(u"A\r\n\r\nB\tC"), "A / B C");
    // The expected literal is split because the c of "cken" is a hex digit and would otherwise be
    // read as part of \xBC.
    EXPECT_EQ(vt::Printable(u"Dr\u00fccken"), "Dr\xC3\xBC"
                                              "cken");
}

} // namespace
