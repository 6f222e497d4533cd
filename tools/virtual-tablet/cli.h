// orientix-sim's command line: play a scenario and print its timeline (optionally with the trace
// and an SVG drawing), or check scenarios against their expected timelines, or write those anew.
#pragma once

#include "player.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace vt {

// Exit codes: 0 done (every check matched), 1 a timeline differs from its expected one, 2 a
// scenario or the command line is in error (nothing was played).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const Program& program);

// The timeline as printed: a heading and one line per change.
std::string TimelineText(const Scenario& scenario, const PlayResult& result);

// scenarios/walkthrough.scenario -> scenarios/walkthrough.expected
std::filesystem::path ExpectedPath(const std::filesystem::path& scenario);

} // namespace vt
