// Motion recorded on a real tablet: the trace the shipped program wrote at the sample level
// (DebugLevel 2: "- Sample : Tick T X x Y y Z z" for every read), saved by a debug-output
// monitor, and a small label file in which the owner says what they wanted. orientix-sim plays
// it as a scenario of raw samples and scores it like the motion scenarios (docs/detection.md).
//
// The label file, NAME.recording, one statement a line ('#' starts a comment):
//   trace FILE                       the saved trace, relative to the label file
//   start TICK                       the tick that is time 0 (default: the first sample's)
//   want 0|90|180|270 from TIME      the orientation wanted from then on
//   lying from TIME to TIME          read lying on the side: ambiguous until 3 s after
//   glance from TIME to TIME [held DURATION]   a glance aside, fully over DURATION (default
//                                    all of it)
// Times as in scenarios ("83.5s", "1:23.5", "500ms"), counted from time 0.
#pragma once

#include "motion.h"
#include "scenario.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

inline constexpr const char* kRecordingExtension = ".recording";

// The sample lines of a saved trace, in any of the monitors' layouts (the line is found by its
// text, whatever stands before it); UTF-16 with its byte-order mark or 8-bit text. Times from
// `startTick`, or from the first sample's tick; the tick's wrap after 49.7 days is followed.
// A tick that goes back (another run of the program, a restart of Windows) ends the reading:
// `backAtLine`, when given, receives that line's number (0 when none did).
std::vector<TimedReading> TraceSamples(std::string_view trace,
                                       std::optional<std::uint32_t> startTick = std::nullopt,
                                       int* backAtLine = nullptr);

struct Recording {
    std::filesystem::path path; // the label file
    std::vector<TimedReading> samples;
    ScoreLabels labels;
};

// Throws ScenarioError naming the file and line of what is wrong.
Recording ParseRecording(std::string_view labelText, const std::filesystem::path& path);
Recording LoadRecording(const std::filesystem::path& labelFile);

// The recording as a scenario: a slate that reads each sample from its time on.
Scenario RecordingScenario(const Recording& recording);

// The label file a motion scenario's own events imply, for a trace of its play (time 0 at the
// virtual tablet's tick 0).
std::string LabelsOfScenario(const Scenario& scenario, const std::string& traceFile);

} // namespace vt
