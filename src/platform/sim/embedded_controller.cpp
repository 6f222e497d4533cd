/*
 * Models a controller that runs one scripted command at a time over sixteen registers. Certain
 * register writes start a command, and reads of register 1 through ReadECDevAS then move it on, so
 * clock time plays no part. Both register entry points go through Record, which decides on refusal
 * and keeps the log.
 */
#include "platform/sim/embedded_controller.h"

namespace sim {

using u32 = EmbeddedController::u32;

void EmbeddedController::SetRegister(u32 reg, u32 value) {
    if (reg < kRegisters) {
        registers_[reg] = value;
    }
}

u32 EmbeddedController::Register1() const {
    // Masks register1Flags so that a test's extra bits cannot disturb the mode, busy or result
    // bits.
    constexpr u32 owned = ~(kModeBits | kBusy | kHandshake | kErrorBits);
    return (registers_[1] & kModeBits) | (register1Flags & owned) | (running_ ? kBusy : result_);
}

// Logs the access and answers whether it is refused.
u32 EmbeddedController::Record(bool write, u32 reg, u32 value) {
    // log.size() is the position this access is about to take, so a 0 in failingAccesses refuses
    // the very first one. It must be read before the push_back below.
    bool refused = reg >= kRegisters || failingAccesses.count(log.size()) != 0 ||
                   (write ? failingWrites : failingReads).count(reg) != 0;
    u32 status = refused ? kFailed : 0;
    log.push_back({write, reg, value, status});
    return status;
}

void EmbeddedController::StartCommand() {
    Outcome outcome = commandOutcome;
    if (!nextOutcomes.empty()) {
        outcome = nextOutcomes.front();
        nextOutcomes.pop_front();
    }
    running_ = true;
    busyLeft_ = outcome.busyPolls;
    pendingError_ = outcome.errorBits & kErrorBits;
    result_ = 0;
}

u32 EmbeddedController::GetVersionInfo(u32* out) {
    if (out == nullptr) {
        return kFailed;
    }
    *out = version;
    return versionStatus;
}

u32 EmbeddedController::GetECDevInfo(u32* out) {
    if (out == nullptr) {
        return kFailed;
    }
    *out = deviceInfo;
    return deviceInfoStatus;
}

u32 EmbeddedController::ReadECDevAS(u32 reg, u32* out) {
    if (out == nullptr) {
        return kFailed;
    }
    u32 value = 0;
    if (reg == 1) {
        // With busyPolls at 2, the first two reads show busy and count 2 down to 0, and the third
        // ends the command and shows its error bits. A negative count never reaches 0, so busy
        // stays. Refused reads count too, since this runs before Record.
        if (running_ && busyLeft_ == 0) {
            running_ = false;
            result_ = pendingError_;
        }
        value = Register1();
        if (running_ && busyLeft_ > 0) {
            --busyLeft_;
        }
    } else if (reg < kRegisters) {
        value = registers_[reg];
    }
    u32 status = Record(false, reg, value);
    if (status == 0) {
        *out = value;
    }
    return status;
}

u32 EmbeddedController::WriteECDevAS(u32 reg, u32 value) {
    u32 status = Record(true, reg, value);
    // A refused write changes nothing but the log, and returning here also keeps reg below
    // kRegisters for the array writes that follow.
    if (status != 0) {
        return status;
    }
    if (reg == 1) {
        registers_[1] = value & kModeBits;
        if ((value & kHandshake) != 0) {
            result_ = 0;
        } else {
            StartCommand();
        }
    } else if (reg == 15) {
        registers_[15] = value;
        StartCommand();
    } else {
        registers_[reg] = value;
    }
    return 0;
}

u32 EmbeddedController::RegisterNotifyWindowForECDevAS(void* window, u32) {
    notifyWindow = window;
    return 0;
}

u32 EmbeddedController::UnRegisterNotifyWindowForECDevAS(void* window) {
    if (notifyWindow != window) {
        return kFailed;
    }
    notifyWindow = nullptr;
    return 0;
}

u32 EmbeddedController::GetCurrentSwitchStatus(u32* out) {
    if (out == nullptr) {
        return kFailed;
    }
    *out = switchStatus;
    return switchStatusStatus;
}

u32 EmbeddedController::GetAntennaGainControlInfo(u32* out) {
    if (out == nullptr) {
        return kFailed;
    }
    *out = gainInfo;
    return gainInfoStatus;
}

u32 EmbeddedController::SetAntennaGainControl(u32 newGain) {
    gainsSet.push_back(newGain);
    if (setGainStatus == 0) {
        gain = newGain;
    }
    return setGainStatus;
}

u32 EmbeddedController::GetAntennaGainControl() {
    return 0;
}

} // namespace sim
