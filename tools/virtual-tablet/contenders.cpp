// The ways of deciding that docs/detection.md compares, in the order of its table.
#include "score.h"

namespace vt {

std::vector<Contender> DetectionContenders() {
    std::vector<Contender> list;
    list.push_back({"Orientix, seed defaults", {}, {}});
    return list;
}

} // namespace vt
