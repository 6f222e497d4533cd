// A long mixed session of motion, written as a scenario: a day's use of a tablet in a user's
// hands, at home, on the way and at the table, drawn from a seed so that it can be written
// again byte for byte (orientix-sim --generate SEED MINUTES).
#pragma once

#include <cstdint>
#include <string>

namespace vt {

std::string GenerateSession(std::uint64_t seed, int minutes);

} // namespace vt
