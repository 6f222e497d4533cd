// CAccelerometer: opens the physical drive that holds Windows, on which the maker's shock-sensor
// disk filter driver ("KVGLDisk") answers accelerometer requests, and enables the sensor's side
// in the embedded controller unless the maker's GravLock Utility owns it.
#pragma once

#include "devices/CShockSensor.h"
#include "platform/device_io.h"

// The filter driver's requests on the physical drive.
inline constexpr win::DWORD IOCTL_SHOCK_SENSOR_READ_SAMPLE =
    win::CTL_CODE(win::FILE_DEVICE_UNKNOWN, 0x82, win::METHOD_BUFFERED, win::FILE_ANY_ACCESS);
inline constexpr win::DWORD IOCTL_SHOCK_SENSOR_ENABLE =
    win::CTL_CODE(win::FILE_DEVICE_UNKNOWN, 0x83, win::METHOD_BUFFERED, win::FILE_ANY_ACCESS);
static_assert(IOCTL_SHOCK_SENSOR_READ_SAMPLE == 0x220208);
static_assert(IOCTL_SHOCK_SENSOR_ENABLE == 0x22020C);

class CAccelerometer {
public:
    // Results of Initialize.
    static constexpr int kReady = 0;
    static constexpr int kNoDiskExtents = 1;
    static constexpr int kNoDriverOrController = 2;
    static constexpr int kNoVolume = 3;
    static constexpr int kNoDrive = 4;

    // The GravLock Utility's resident window and its calibration message.
    static constexpr const win::WCHAR* kUtilityWindowClass =
        u"KVGLDMN4C8A2E6F1B9D37a5C2E0F8A6D4B17E39";
    static constexpr const win::WCHAR* kUtilityCalibrateMessage =
        u"KVGL9A4E6C2B8D1F53E7C0A9B6D2F4E81C75";
    // The longest the utility is given to calibrate and answer: as long as a user would wait
    // for it, for it may show a dialog of its own or take its time with the sensor.
    static constexpr win::UINT kUtilityCalibrationWaitMs = 5 * 60 * 1000;

    CAccelerometer() = default;
    CAccelerometer(const CAccelerometer&) = delete;
    CAccelerometer& operator=(const CAccelerometer&) = delete;
    virtual ~CAccelerometer();

    // Once, at start-up: kReady, or the step that failed.
    int Initialize();
    // The tray menu's calibration: 1 when it was carried out, else 0.
    int Calibrate();

    // The physical drive, INVALID_HANDLE_VALUE until opened.
    win::HANDLE deviceHandle = win::INVALID_HANDLE_VALUE;
    // 1 when the GravLock Utility is installed: it owns the controller's side of the sensor.
    win::LONG externalUtilityMode = 0;
    // 1 when the last Calibrate asked the utility and had no answer: not within the wait, or its
    // window no longer answers. It may still be calibrating, so asking again would queue one
    // more calibration behind it. 0 after any other outcome.
    int calibrationUnanswered = 0;
    CShockSensor shockSensor;

private:
    int OpenPhysicalDrive();
    bool EnableController();
    void CloseDevice();
};
