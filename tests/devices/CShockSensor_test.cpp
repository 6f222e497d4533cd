/*
 * Drives the sensor's command protocol against a simulated embedded controller and compares the
 * controller's register log, return values and clock with exact expectations. The first four tests
 * exercise SendCommand: handshake order, the poll limit, error bits and refused accesses. The rest
 * go through Reactivate and Calibrate, which depend on the sensor's ready flag. The controller
 * keeps its log and settings between commands, so tests that loop over cases reset that state
 * before each one.
 */
#include "sensor_machine.h"

#include "devices/CShockSensor.h"

#include <deque>
#include <memory>

namespace {

using sensor_test::Access;
using sensor_test::R;
using sensor_test::SensorMachineTest;
using sensor_test::W;
using Outcome = sim::EmbeddedController::Outcome;

class CShockSensorTest : public SensorMachineTest {
protected:
    // The library has to be installed on the simulated machine before the sensor can load it. If
    // the load fails, the ASSERT keeps the test body from running.
    void SetUp() override {
        SensorMachineTest::SetUp();
        InstallLibrary();
        sensor = std::make_unique<CShockSensor>();
        ASSERT_EQ(sensor->library.Load(), 1);
    }
    void TearDown() override {
        sensor.reset(); // frees the library on the machine that loaded it
        SensorMachineTest::TearDown();
    }
    // The accesses of register 1 that the protocol makes around one command.
    std::size_t Polls() const {
        std::size_t n = 0;
        const auto& log = sim::Machine::Current().embeddedController.log;
        // Skips the opening read, the handshake write and the command write. A successful command
        // also reads register 1 for its closing handshake, so the count is then one above the
        // number of polls.
        for (std::size_t i = 3; i < log.size(); ++i) {
            n += !log[i].write && log[i].reg == 1 ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<CShockSensor> sensor;
};

TEST_F(CShockSensorTest, CommandRunsInsideTheRegisterOneHandshake) {
    // Mode bits 5 from before, bits of the controller's own that must not be written back.
    Ec().WriteECDevAS(1, 0x2005);
    Ec().log.clear();
    // These flags show up in reads on top of the stored value: 0x0005 reads as 0x0175. The
    // handshake must write back 0x2005, which is the low three bits plus 0x2000. Bit 0x0008 in the
    // polls marks busy, hence 0x0179 and then 0x0171.
    Ec().register1Flags = 0x0170;
    Ec().commandOutcome.busyPolls = 2;

    EXPECT_EQ(sensor->SendCommand(1, 1), 1);
    const std::vector<Access> expected = {
        R(1, 0x0175), W(1, 0x2005),               // keep bits 0-2, handshake
        W(1, 0x0001),                             // the command
        R(1, 0x0179), R(1, 0x0179), R(1, 0x0171), // busy twice, then done
        R(1, 0x0171), W(1, 0x2001),               // closing handshake
    };
    EXPECT_EQ(EcLog(), expected);
    EXPECT_EQ(M().clock.Now(), 200u) << "one 100 ms sleep per busy poll";
}

TEST_F(CShockSensorTest, BusyBitIsPolledFiftyTimesAtMost) {
    struct Case {
        int busyPolls;
        int result;
        std::size_t polls;
        std::uint64_t sleptMs;
    };
    // The limit counts polls, not sleeps. With 49 busy polls the 50th finds the command done after
    // 49 sleeps of 100 ms, so 4900 ms. With 50 busy polls the last allowed one is still busy and
    // is slept on too, giving 5000 ms and failure.
    const Case cases[] = {
        {49, 1, 50, 4900},
        {50, 0, 50, 5000},
        {sim::EmbeddedController::kNeverClears, 0, 50, 5000},
    };
    for (const Case& c : cases) {
        Ec() = sim::EmbeddedController{}; // a controller that is not still busy from before
        Ec().commandOutcome.busyPolls = c.busyPolls;
        // The clock belongs to the machine and runs on when the controller is replaced, so each
        // case measures a difference.
        std::uint64_t start = M().clock.Now();
        EXPECT_EQ(sensor->SendCommand(15, 1), c.result) << c.busyPolls;
        EXPECT_EQ(Polls(), c.polls + (c.result == 1 ? 1 : 0)) << c.busyPolls;
        EXPECT_EQ(M().clock.Now() - start, c.sleptMs) << c.busyPolls;
        if (c.result == 0) {
            EXPECT_FALSE(EcLog().back().write) << "nothing written after giving up";
        }
    }
}

TEST_F(CShockSensorTest, AnErrorBitFailsTheCommandWithoutTheClosingWrite) {
    for (win::DWORD bit : {0x2000u, 0x4000u, 0x8000u}) {
        Ec().log.clear();
        Ec().nextOutcomes = {Outcome{1, bit}};
        EXPECT_EQ(sensor->SendCommand(1, 7), 0) << bit;
        ASSERT_FALSE(EcLog().empty());
        // The last entry being a read shows that neither the closing read nor the closing write
        // followed.
        EXPECT_EQ(EcLog().back(), R(1, 0x0007 | bit)) << "the poll that found the error is last";
    }
}

TEST_F(CShockSensorTest, ARefusedReadOrWriteEndsTheCommandAtOnce) {
    // The six accesses of a command that is done at the first poll.
    const std::size_t accesses = 6;
    // In order: opening read, handshake write, command, one poll, closing read, closing write. The
    // refused access is itself logged, so refusing access 2 leaves three entries.
    for (std::size_t refused = 0; refused < accesses; ++refused) {
        Ec().log.clear();
        Ec().failingAccesses = {refused};
        EXPECT_EQ(sensor->SendCommand(1, 1), 0) << "access " << refused;
        EXPECT_EQ(EcLog().size(), refused + 1) << "nothing after access " << refused;
        EXPECT_NE(EcLog().back().status, 0u);
        Ec().failingAccesses.clear();
    }
    // A full command afterwards shows that the earlier refusals left nothing behind in the sensor.
    Ec().log.clear();
    EXPECT_EQ(sensor->SendCommand(1, 1), 1);
    EXPECT_EQ(EcLog().size(), accesses);
}

TEST_F(CShockSensorTest, NothingIsSentBeforeTheSideIsEnabled) {
    EXPECT_EQ(sensor->Reactivate(), CShockSensor::kNotReady);
    EXPECT_EQ(sensor->Calibrate(), CShockSensor::kNotReady);
    EXPECT_TRUE(EcLog().empty());
}

// The value written to a register other than 1, or to 1 without the handshake bit: the commands.
std::vector<Access> Commands(const std::vector<Access>& log) {
    std::vector<Access> out;
    for (const Access& a : log) {
        // Writes to register 1 carrying 0x2000 are handshakes: W(1, 0x2001) is dropped, while W(1,
        // 7) and W(15, 0) stay.
        if (a.write && (a.reg != 1 || (a.value & 0x2000) == 0)) {
            out.push_back(a);
        }
    }
    return out;
}

TEST_F(CShockSensorTest, ReactivateAndCalibrateSendTheirCommands) {
    struct Case {
        const char* what;
        bool calibrate;
        std::deque<Outcome> outcomes;
        int result;
    };
    const Outcome ok{0, 0};
    const Outcome error{1, 0x4000};
    // Calibration writes 1 and then 0 to register 15. The second write is sent even when the first
    // fails, and it alone decides the result.
    const Case cases[] = {
        {"reactivation", false, {ok}, CShockSensor::kDone},
        {"reactivation failing", false, {error}, CShockSensor::kFailed},
        {"calibration", true, {ok, ok}, CShockSensor::kDone},
        {"calibration, first command failing", true, {error, ok}, CShockSensor::kDone},
        {"calibration, second command failing", true, {ok, error}, CShockSensor::kFailed},
    };
    // Set directly, because without it both calls return kNotReady and send nothing.
    sensor->ready = 1;
    for (const Case& c : cases) {
        Ec().log.clear();
        // One outcome is taken per command, in order, so a calibration case needs two.
        Ec().nextOutcomes = c.outcomes;
        EXPECT_EQ(c.calibrate ? sensor->Calibrate() : sensor->Reactivate(), c.result) << c.what;
        std::vector<Access> expected =
            c.calibrate ? std::vector<Access>{W(15, 1), W(15, 0)} : std::vector<Access>{W(1, 7)};
        EXPECT_EQ(Commands(EcLog()), expected) << c.what;
    }
}

} // namespace
