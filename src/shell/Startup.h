// From process start to the message loop and back out: the entry of every start, and the
// start-up of the resident copy (the environment checks, the run settings, the images and
// texts, the hidden main window, the loop).
#pragma once

#include "platform/types.h"

struct Application;

// The environment checks' boxes: fixed texts, not looked up in setting.ini.
inline constexpr const win::WCHAR* kStartupCaption = u"Orientix Utility";
inline constexpr const win::WCHAR* kSensorErrorText =
    u"Failed to initialize the Shock Sensor. Please confirm whether KVD71A9 driver, Korvane "
    u"Sysbridge Utility, and GravLock Utility/Driver are installed correctly.";
inline constexpr const win::WCHAR* kProductTypeErrorText =
    u"Keypanel Utility is not installed correctly, OR this PC is NOT Convertible/Tablet PC.";
inline constexpr const win::WCHAR* kEnvironmentErrorText =
    u"Invalid environment. This utility supports only Windows 7. And graphic driver is "
    u"necessary.";

// "InitStatus" of a refused start.
inline constexpr int kStatusSensorFailed = 1;
inline constexpr int kStatusProductTypeRefused = 2;
inline constexpr int kStatusEnvironmentRefused = 3;

// The process's result after a refused start.
inline constexpr int kRefusedExitCode = -1;

// The entry of every start: the command line (the whole of it, program name included) decides
// whether this process steers the running copy, ends it, or becomes it. The result is the
// process's exit code.
int OrientixMain(Application& app, win::HINSTANCE instance, const win::WCHAR* commandLine);

// The resident copy's start-up, loop and end, after the single-instance mutex made it the one.
int RunResidentCopy(Application& app, win::HINSTANCE instance);

// The run settings of setting.ini and the policies into the state, each traced; at start-up and
// again when a policy changes.
void ReadRunSettings(Application& app);

// A whole process of the program: its process-wide objects, the entry with this process's own
// command line and instance, and the objects' destruction.
int RunOrientix();
