/*
 * Sends a command by writing its register between two handshakes on register 1, polling that
 * register until the busy bit clears. Reactivate and Calibrate send nothing until ready is set.
 */
#include "devices/CShockSensor.h"

#include "platform/time.h"

int CShockSensor::SendCommand(win::DWORD reg, win::DWORD value) {
    win::DWORD status = 0;
    if (library.ReadECDevAS(1, &status) != 0 ||
        library.WriteECDevAS(1, (status & kKeptBits) | kHandshake) != 0 ||
        library.WriteECDevAS(reg, value) != 0) {
        return 0;
    }
    // At most 50 polls 100 ms apart, so a controller that stays busy blocks the caller for about
    // five seconds before the command counts as failed.
    for (int poll = 0; poll < kMaxPolls; ++poll) {
        if (library.ReadECDevAS(1, &status) != 0) {
            return 0;
        }
        if ((status & kBusy) != 0) {
            win::Sleep(kPollIntervalMs);
            continue;
        }
        if ((status & kErrorBits) != 0) {
            return 0;
        }
        if (library.ReadECDevAS(1, &status) != 0) {
            return 0;
        }
        return library.WriteECDevAS(1, (status & kKeptBits) | kHandshake) == 0 ? 1 : 0;
    }
    return 0;
}

int CShockSensor::Reactivate() {
    if (ready == 0) {
        return kNotReady;
    }
    return SendCommand(1, 7) != 0 ? kDone : kFailed;
}

int CShockSensor::Calibrate() {
    if (ready == 0) {
        return kNotReady;
    }
    SendCommand(15, 1);
    return SendCommand(15, 0) != 0 ? kDone : kFailed;
}
