// The notebook's embedded controller as the maker's KVD71A9 access library presents it: ten
// entry points, each answering a 32-bit status (0 for success), over a small register file.
//
// Register 1 is the command and status register. A write with bit 13 (0x2000) set is the host's
// handshake: it sets the mode bits 0-2 and clears the result bits. Any other write of register 1,
// and every write of register 15 (calibration), starts a command: the busy bit 0x0008 then reads
// set for `busyPolls` reads of register 1 (for ever with kNeverClears), after which the command's
// `errorBits` (within 0xE000) show. Registers 0 and 2 hold whatever the test puts there; the
// registers run from 0 to 15, and any other number is refused.
//
// This file knows nothing of the simulated machine: the stand-in library of the Windows build
// (tools/) runs the same model, so both backends answer the command protocol alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace sim {

class EmbeddedController {
public:
    using u32 = std::uint32_t;

    static constexpr u32 kModeBits = 0x0007;
    static constexpr u32 kBusy = 0x0008;
    static constexpr u32 kHandshake = 0x2000;
    static constexpr u32 kErrorBits = 0xE000;
    static constexpr u32 kCradle = 0x0200;        // GetCurrentSwitchStatus
    static constexpr u32 kGainSupported = 0x0001; // GetAntennaGainControlInfo
    static constexpr u32 kFailed = 1;             // the status of a refused call
    static constexpr int kNeverClears = -1;
    static constexpr u32 kRegisters = 16;

    struct Outcome {
        int busyPolls = 0; // reads of register 1 that still find the command busy
        u32 errorBits = 0; // shown once the busy bit is clear
    };

    struct Access {
        bool write = false;
        u32 reg = 0;
        u32 value = 0; // written, or read
        u32 status = 0;
        bool operator==(const Access&) const = default;
    };

    // --- what the controller reports ---
    u32 version = 0x130;
    u32 versionStatus = 0;
    u32 deviceInfo = 0x1; // bit 0: the shock sensor's side is present
    u32 deviceInfoStatus = 0;
    u32 switchStatus = 0; // bit 9: in the cradle
    u32 switchStatusStatus = 0;
    u32 gainInfo = kGainSupported;
    u32 gainInfoStatus = 0;
    u32 setGainStatus = 0;

    // --- the command protocol ---
    Outcome commandOutcome;                // every command, unless the next one is scripted
    std::deque<Outcome> nextOutcomes;      // taken front first, one per command
    std::set<u32> failingReads;            // registers whose reads answer kFailed
    std::set<u32> failingWrites;           // registers whose writes answer kFailed
    std::set<std::size_t> failingAccesses; // positions in `log` that answer kFailed

    // Bits of register 1 that the controller owns and that always read as set here (outside the
    // mode, busy, handshake and error bits): the host must not write them back.
    u32 register1Flags = 0;

    void SetRegister(u32 reg, u32 value);
    // Register 1 as it stands, without counting as a poll.
    u32 Register1() const;
    bool CommandRunning() const { return running_; }

    // --- what happened ---
    std::vector<Access> log;        // every register read and write, in order
    std::vector<u32> gainsSet;      // every SetAntennaGainControl
    std::uint64_t libraryCalls = 0; // calls of the access library's entry points
    u32 gain = 1;                   // the antenna gain now: 1 high, 0 low
    void* notifyWindow = nullptr;   // RegisterNotifyWindowForECDevAS

    // --- the entry points ---
    u32 GetVersionInfo(u32* out);
    u32 GetECDevInfo(u32* out);
    u32 ReadECDevAS(u32 reg, u32* out);
    u32 WriteECDevAS(u32 reg, u32 value);
    u32 RegisterNotifyWindowForECDevAS(void* window, u32 value);
    u32 UnRegisterNotifyWindowForECDevAS(void* window);
    u32 GetCurrentSwitchStatus(u32* out);
    u32 GetAntennaGainControlInfo(u32* out);
    u32 SetAntennaGainControl(u32 gain);
    u32 GetAntennaGainControl();

private:
    u32 Record(bool write, u32 reg, u32 value);
    void StartCommand();

    u32 registers_[kRegisters] = {};
    u32 result_ = 0; // the result bits of register 1
    bool running_ = false;
    int busyLeft_ = 0;
    u32 pendingError_ = 0;
};

} // namespace sim
