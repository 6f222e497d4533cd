// CShockSensor: the shock sensor's side in the embedded controller, reached through the access
// library's register entry points. Register 1 is the command and status register.
#pragma once

#include "devices/CKVD71A9.h"

class CShockSensor {
public:
    // Register 1.
    static constexpr win::DWORD kKeptBits = 0x0007; // written back as read
    static constexpr win::DWORD kBusy = 0x0008;
    static constexpr win::DWORD kHandshake = 0x2000; // before and after every command
    static constexpr win::DWORD kErrorBits = 0xE000;
    static constexpr int kMaxPolls = 50;
    static constexpr win::DWORD kPollIntervalMs = 100;

    // Results of Reactivate and Calibrate.
    static constexpr int kDone = 0;
    static constexpr int kNotReady = 1;
    static constexpr int kFailed = 4;

    CShockSensor() = default;
    CShockSensor(const CShockSensor&) = delete;
    CShockSensor& operator=(const CShockSensor&) = delete;
    virtual ~CShockSensor() = default;

    // Writes `value` to `reg` inside the register-1 handshake and waits until the controller
    // has carried it out. 1 when it did so without error, else 0. Only after a successful
    // CKVD71A9::Load, which binds both register entry points.
    int SendCommand(win::DWORD reg, win::DWORD value);
    // Command (1, 7), after a resume from sleep. kDone, kFailed, or kNotReady (nothing sent).
    int Reactivate();
    // Commands (15, 1) and (15, 0). kDone, kFailed, or kNotReady (nothing sent).
    int Calibrate();

    // 1 once this process has enabled the controller's side; never cleared.
    win::LONG ready = 0;
    CKVD71A9 library;
};
