// What the two scenario targets share about the texts they take.
#pragma once

#include <string_view>

namespace fuzz {

// Names of host files that never end or are no files (a "registry FILE" line reads the file
// it names): left out, as a scenario author would never write them.
inline bool NamesADevice(std::string_view text) {
    for (std::string_view device : {"dev/", "proc/", "sys/"}) {
        if (text.find(device) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace fuzz
