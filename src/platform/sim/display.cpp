/*
 * Simulates the display configuration calls of User32.dll over a list of monitors. The constructor
 * registers the exports, which pass each call to the current machine's Display. A query builds its
 * paths and modes afresh from the list; applying a configuration goes the other way and turns the
 * caller's active paths back into monitor states, which later queries report. Scripted fields can
 * replace results, counts and one mode index, and calls are counted whether or not they succeed.
 */
#include "platform/sim/display.h"

#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/modules.h"
#include "platform/sim/system_call.h"

#include <algorithm>
#include <type_traits>

namespace sim {

namespace {

using win::UINT32;

constexpr win::LONG kErrorNotSupported = 50;
constexpr UINT32 kInvalid = win::DISPLAYCONFIG_PATH_MODE_IDX_INVALID;

// Compares whole values, so exactly one kind of query is accepted; two kinds combined, or a kind
// with a further bit set, are refused.
bool IsQueryFlag(UINT32 flags) {
    return flags == win::QDC_ALL_PATHS || flags == win::QDC_ONLY_ACTIVE_PATHS ||
           flags == win::QDC_DATABASE_CURRENT;
}

// True for the quarter turns, where the desktop's width and height are swapped against the
// monitor's own.
bool IsPortrait(win::DISPLAYCONFIG_ROTATION rotation) {
    return rotation == win::DISPLAYCONFIG_ROTATION_ROTATE90 ||
           rotation == win::DISPLAYCONFIG_ROTATION_ROTATE270;
}

bool SameAdapter(const win::LUID& a, const win::LUID& b) {
    return a.LowPart == b.LowPart && a.HighPart == b.HighPart;
}

// The exports of the simulated User32.dll: the current machine's display answers.
win::LONG ExportGetDisplayConfigBufferSizes(UINT32 flags, UINT32* numPathArrayElements,
                                            UINT32* numModeInfoArrayElements) {
    SystemCall call;
    return Machine::Current().display.GetDisplayConfigBufferSizes(flags, numPathArrayElements,
                                                                  numModeInfoArrayElements);
}

win::LONG ExportQueryDisplayConfig(UINT32 flags, UINT32* numPathArrayElements,
                                   win::DISPLAYCONFIG_PATH_INFO* pathArray,
                                   UINT32* numModeInfoArrayElements,
                                   win::DISPLAYCONFIG_MODE_INFO* modeInfoArray,
                                   win::DISPLAYCONFIG_TOPOLOGY_ID* currentTopologyId) {
    SystemCall call;
    return Machine::Current().display.QueryDisplayConfig(flags, numPathArrayElements, pathArray,
                                                         numModeInfoArrayElements, modeInfoArray,
                                                         currentTopologyId);
}

win::LONG ExportSetDisplayConfig(UINT32 numPathArrayElements,
                                 win::DISPLAYCONFIG_PATH_INFO* pathArray,
                                 UINT32 numModeInfoArrayElements,
                                 win::DISPLAYCONFIG_MODE_INFO* modeInfoArray, UINT32 flags) {
    SystemCall call;
    return Machine::Current().display.SetDisplayConfig(
        numPathArrayElements, pathArray, numModeInfoArrayElements, modeInfoArray, flags);
}

win::LONG ExportDisplayConfigGetDeviceInfo(win::DISPLAYCONFIG_DEVICE_INFO_HEADER* requestPacket) {
    SystemCall call;
    return Machine::Current().display.DisplayConfigGetDeviceInfo(requestPacket);
}

// AsExport erases the function types, so a signature that drifted from the one callers cast to
// would still compile and then break at the call. These checks stop the build instead.
static_assert(std::is_same_v<decltype(&ExportGetDisplayConfigBufferSizes),
                             win::PFN_GetDisplayConfigBufferSizes>);
static_assert(std::is_same_v<decltype(&ExportQueryDisplayConfig), win::PFN_QueryDisplayConfig>);
static_assert(std::is_same_v<decltype(&ExportSetDisplayConfig), win::PFN_SetDisplayConfig>);
static_assert(std::is_same_v<decltype(&ExportDisplayConfigGetDeviceInfo),
                             win::PFN_DisplayConfigGetDeviceInfo>);

template <typename Function>
win::FARPROC AsExport(Function* function) {
    // Through void(*)(), the type that stands for any function, as GetProcAddress's result does.
    return reinterpret_cast<win::FARPROC>(reinterpret_cast<void (*)()>(function));
}

} // namespace

Display::Display(FileSystem& files, Modules& modules)
    : user32Path_(JoinPath(files.systemFolder, u"User32.dll")) {
    // The exports are plain functions without an object, so they find their display through
    // Machine::Current() at each call and are not tied to the instance that registers them.
    modules.Register(user32Path_,
                     {{"GetDisplayConfigBufferSizes", AsExport(&ExportGetDisplayConfigBufferSizes)},
                      {"QueryDisplayConfig", AsExport(&ExportQueryDisplayConfig)},
                      {"SetDisplayConfig", AsExport(&ExportSetDisplayConfig)},
                      {"DisplayConfigGetDeviceInfo", AsExport(&ExportDisplayConfigGetDeviceInfo)}});
    ShowInternalOnly();
}

Monitor Display::InternalPanel() {
    Monitor panel;
    panel.name = u"Built-in panel";
    panel.outputTechnology = win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL;
    panel.width = 1280;
    panel.height = 800;
    return panel;
}

Monitor Display::ExternalMonitor(win::DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology) {
    Monitor monitor;
    monitor.name = u"External monitor";
    monitor.outputTechnology = technology;
    monitor.width = 1920;
    monitor.height = 1080;
    return monitor;
}

void Display::ShowInternalOnly() {
    monitors = {InternalPanel()};
}

void Display::ShowExtended() {
    Monitor external = ExternalMonitor();
    // Starts at x = 1280, the panel's width, so the two desktops lie side by side when the panel
    // sits at the origin.
    external.position = {static_cast<win::LONG>(InternalPanel().width), 0};
    monitors = {InternalPanel(), external};
}

void Display::ShowClone() {
    Monitor external = ExternalMonitor();
    // This is an index into monitors, so the panel has to stay first in the list below.
    external.cloneOf = 0;
    monitors = {InternalPanel(), external};
}

void Display::ShowExternalOnly() {
    Monitor panel = InternalPanel();
    // The panel stays in the list although it is dark, so a query for all paths still offers it as
    // a target.
    panel.active = false;
    monitors = {ExternalMonitor(), panel};
}

void Display::ShowNothing() {
    monitors.clear();
}

// Makes two passes over the monitors, then adds the unused pairings on request. The source modes
// are all placed first, one per desktop, so a clone can refer to a monitor that stands later in
// the list; then each active monitor gets a target mode and a path. The extended layout gives
// source modes 0 and 1, target modes 2 and 3, and paths using modes 0 with 2 and 1 with 3. The
// clone layout has one source mode, and its paths use 0 with 1 and 0 with 2.
Display::Answer Display::Build(bool allPaths) const {
    const std::size_t n = monitors.size();
    // A clone repeats an active monitor that shows a desktop of its own; any other clone
    // reference is taken as a desktop of its own.
    auto origin = [&](std::size_t i) {
        // Only one step is followed, so chains and cycles cannot loop. If monitor 2 clones 1 and 1
        // clones 0, monitor 2 gets a desktop of its own, because 1 is itself a clone. The range
        // checks come before the index is used.
        int c = monitors[i].cloneOf;
        if (c >= 0 && static_cast<std::size_t>(c) < n && static_cast<std::size_t>(c) != i &&
            monitors[static_cast<std::size_t>(c)].active &&
            monitors[static_cast<std::size_t>(c)].cloneOf < 0) {
            return static_cast<std::size_t>(c);
        }
        return i;
    };

    Answer answer;
    std::vector<UINT32> sourceId(n, kInvalid);
    std::vector<UINT32> sourceModeIdx(n, kInvalid);
    UINT32 nextSource = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Monitor& m = monitors[i];
        if (!m.active || origin(i) != i) {
            continue;
        }
        // Ids number the desktops, not the monitors: dark monitors and clones use none up. An
        // external monitor shown alone has source 0 wherever it stands in the list.
        sourceId[i] = nextSource++;
        sourceModeIdx[i] = static_cast<UINT32>(answer.modes.size());
        win::DISPLAYCONFIG_MODE_INFO mode{};
        mode.infoType = win::DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE;
        mode.id = sourceId[i];
        mode.adapterId = kAdapterId;
        // The source mode describes the desktop as it is seen, so a 1280 by 800 panel turned by 90
        // degrees has a desktop of 800 by 1280. The target mode further down keeps the unturned
        // size.
        mode.sourceMode.width = IsPortrait(m.rotation) ? m.height : m.width;
        mode.sourceMode.height = IsPortrait(m.rotation) ? m.width : m.height;
        mode.sourceMode.pixelFormat = win::DISPLAYCONFIG_PIXELFORMAT_32BPP;
        mode.sourceMode.position = m.position;
        answer.modes.push_back(mode);
    }

    std::size_t activeCount = 0;
    bool internalActive = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Monitor& m = monitors[i];
        if (!m.active) {
            continue;
        }
        ++activeCount;
        internalActive |= m.outputTechnology == win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL;
        win::DISPLAYCONFIG_MODE_INFO mode{};
        mode.infoType = win::DISPLAYCONFIG_MODE_INFO_TYPE_TARGET;
        mode.id = TargetId(i);
        mode.adapterId = kAdapterId;
        win::DISPLAYCONFIG_VIDEO_SIGNAL_INFO& signal = mode.targetMode.targetVideoSignalInfo;
        // The first factor is widened so that the product is computed in 64 bits; 1920 by 1080
        // gives 124416000. No blanking is simulated: the total size equals the active size, and
        // the line rate is simply height times 60, or 48000 for 800 lines.
        signal.pixelRate = win::UINT64{m.width} * m.height * 60;
        signal.hSyncFreq = {m.height * 60, 1};
        signal.vSyncFreq = {60, 1};
        signal.activeSize = {m.width, m.height};
        signal.totalSize = {m.width, m.height};
        signal.videoStandard = 255; // "other": no television standard
        signal.scanLineOrdering = win::DISPLAYCONFIG_SCANLINE_ORDERING_PROGRESSIVE;
        UINT32 targetModeIdx = static_cast<UINT32>(answer.modes.size());
        answer.modes.push_back(mode);

        // A clone takes over the source id and mode index of the monitor it repeats. Two active
        // paths with the same source are how a caller recognises a clone.
        std::size_t o = origin(i);
        win::DISPLAYCONFIG_PATH_INFO path{};
        path.sourceInfo.adapterId = kAdapterId;
        path.sourceInfo.id = sourceId[o];
        path.sourceInfo.modeInfoIdx = sourceModeIdx[o];
        path.sourceInfo.statusFlags = win::DISPLAYCONFIG_SOURCE_IN_USE;
        path.targetInfo.adapterId = kAdapterId;
        path.targetInfo.id = TargetId(i);
        path.targetInfo.modeInfoIdx = targetModeIdx;
        path.targetInfo.outputTechnology = m.outputTechnology;
        path.targetInfo.rotation = m.rotation;
        path.targetInfo.scaling = win::DISPLAYCONFIG_SCALING_IDENTITY;
        path.targetInfo.refreshRate = {60, 1};
        path.targetInfo.scanLineOrdering = win::DISPLAYCONFIG_SCANLINE_ORDERING_PROGRESSIVE;
        path.targetInfo.targetAvailable = 1;
        path.targetInfo.statusFlags = win::DISPLAYCONFIG_TARGET_IN_USE;
        path.flags = win::DISPLAYCONFIG_PATH_ACTIVE;
        answer.paths.push_back(path);
    }

    // Several monitors on one source are a clone. As soon as there are two sources the answer is
    // extended, even if one of them is cloned as well.
    if (activeCount > 1) {
        answer.topology = nextSource == 1 ? win::DISPLAYCONFIG_TOPOLOGY_CLONE
                                          : win::DISPLAYCONFIG_TOPOLOGY_EXTEND;
    } else {
        // With no active monitor at all the answer is still INTERNAL, so the topology always has a
        // defined value.
        answer.topology = internalActive || activeCount == 0 ? win::DISPLAYCONFIG_TOPOLOGY_INTERNAL
                                                             : win::DISPLAYCONFIG_TOPOLOGY_EXTERNAL;
    }

    if (allPaths) {
        // The adapter has as many sources as outputs; every pairing not in use is possible.
        for (std::size_t t = 0; t < n; ++t) {
            for (UINT32 s = 0; s < n; ++s) {
                // This pairing already has its active path from the pass above. Two extended
                // monitors have four pairings, two of them in use, so two are added and the answer
                // holds four paths, the active ones first.
                if (monitors[t].active && sourceId[origin(t)] == s) {
                    continue;
                }
                // The zeroed flags leave this path inactive, and both mode indexes are invalid
                // because no mode in the answer belongs to it.
                win::DISPLAYCONFIG_PATH_INFO path{};
                path.sourceInfo.adapterId = kAdapterId;
                path.sourceInfo.id = s;
                path.sourceInfo.modeInfoIdx = kInvalid;
                path.targetInfo.adapterId = kAdapterId;
                path.targetInfo.id = TargetId(t);
                path.targetInfo.modeInfoIdx = kInvalid;
                path.targetInfo.outputTechnology = monitors[t].outputTechnology;
                path.targetInfo.rotation = win::DISPLAYCONFIG_ROTATION_IDENTITY;
                path.targetInfo.scaling = win::DISPLAYCONFIG_SCALING_PREFERRED;
                path.targetInfo.scanLineOrdering = win::DISPLAYCONFIG_SCANLINE_ORDERING_UNSPECIFIED;
                path.targetInfo.targetAvailable = 1;
                answer.paths.push_back(path);
            }
        }
    }
    return answer;
}

win::LONG Display::GetDisplayConfigBufferSizes(UINT32 flags, UINT32* numPathArrayElements,
                                               UINT32* numModeInfoArrayElements) {
    ++calls_.bufferSizes;
    if (numPathArrayElements == nullptr || numModeInfoArrayElements == nullptr ||
        !IsQueryFlag(flags)) {
        return win::ERROR_INVALID_PARAMETER;
    }
    // A scripted error comes after the parameter checks, so a malformed call is still answered as
    // malformed.
    if (bufferSizesResult != win::ERROR_SUCCESS) {
        return bufferSizesResult;
    }
    Answer answer = Build(flags == win::QDC_ALL_PATHS);
    // The slack makes the reported sizes larger or smaller than the real ones. A negative sum is
    // cut off at 0, since it would otherwise wrap: one path with a slack of -3 gives 0, not
    // 4294967294.
    auto slack = [](std::size_t count, int extra) {
        long long n = static_cast<long long>(count) + extra;
        return static_cast<UINT32>(std::max(0LL, n));
    };
    *numPathArrayElements = slack(answer.paths.size(), bufferSizesPathSlack);
    *numModeInfoArrayElements = slack(answer.modes.size(), bufferSizesModeSlack);
    return win::ERROR_SUCCESS;
}

win::LONG Display::QueryDisplayConfig(UINT32 flags, UINT32* numPathArrayElements,
                                      win::DISPLAYCONFIG_PATH_INFO* pathArray,
                                      UINT32* numModeInfoArrayElements,
                                      win::DISPLAYCONFIG_MODE_INFO* modeInfoArray,
                                      win::DISPLAYCONFIG_TOPOLOGY_ID* currentTopologyId) {
    ++calls_.query;
    // The last condition ties the topology pointer to the kind of query: QDC_DATABASE_CURRENT must
    // bring one, and the other two kinds must pass null.
    if (numPathArrayElements == nullptr || numModeInfoArrayElements == nullptr ||
        !IsQueryFlag(flags) ||
        (flags == win::QDC_DATABASE_CURRENT) != (currentTopologyId != nullptr)) {
        return win::ERROR_INVALID_PARAMETER;
    }
    // Empty arrays are refused, even where there is nothing to report (as Wine does).
    if (pathArray == nullptr || modeInfoArray == nullptr || *numPathArrayElements == 0 ||
        *numModeInfoArrayElements == 0) {
        return win::ERROR_INVALID_PARAMETER;
    }
    if (queryResult != win::ERROR_SUCCESS) {
        return queryResult;
    }
    // A value of 2 lets two queries past this point and fails the third and those after it,
    // because the counter then stays at 0. A negative value switches the countdown off. A query
    // refused further down for its buffer size has already used up its turn.
    if (queriesUntilFailure == 0) {
        return 31; // ERROR_GEN_FAILURE
    }
    if (queriesUntilFailure > 0) {
        --queriesUntilFailure;
    }
    Answer answer = Build(flags == win::QDC_ALL_PATHS);
    // Both sizes are checked before anything is written, so a short buffer leaves the caller's
    // arrays and counts as they were.
    if (answer.paths.size() > *numPathArrayElements ||
        answer.modes.size() > *numModeInfoArrayElements) {
        return win::ERROR_INSUFFICIENT_BUFFER;
    }
    // Replaces the index only after the modes are built, so the first path can be made to name a
    // wrong mode, or one that does not exist.
    if (firstPathSourceModeIdx && !answer.paths.empty()) {
        answer.paths[0].sourceInfo.modeInfoIdx = *firstPathSourceModeIdx;
    }
    // The real answer is copied in full even when the counts reported below are scripted to other
    // numbers; the buffers were checked against the real sizes.
    std::copy(answer.paths.begin(), answer.paths.end(), pathArray);
    std::copy(answer.modes.begin(), answer.modes.end(), modeInfoArray);
    *numPathArrayElements = answeredPathCount.value_or(static_cast<UINT32>(answer.paths.size()));
    *numModeInfoArrayElements =
        answeredModeCount.value_or(static_cast<UINT32>(answer.modes.size()));
    if (currentTopologyId != nullptr) {
        *currentTopologyId = answer.topology;
    }
    return win::ERROR_SUCCESS;
}

// Target ids are derived from the position in monitors, so the search compares each position's id.
// The result is an index into that list, or -1 for a foreign adapter or an id that no monitor has.
int Display::FindMonitor(const win::DISPLAYCONFIG_PATH_TARGET_INFO& target) const {
    if (!SameAdapter(target.adapterId, kAdapterId)) {
        return -1;
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (TargetId(i) == target.id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

win::LONG Display::SetDisplayConfig(UINT32 numPathArrayElements,
                                    win::DISPLAYCONFIG_PATH_INFO* pathArray,
                                    UINT32 numModeInfoArrayElements,
                                    win::DISPLAYCONFIG_MODE_INFO* modeInfoArray, UINT32 flags) {
    ++calls_.apply;
    Applied entry;
    entry.flags = flags;
    entry.pathCount = numPathArrayElements;
    entry.modeCount = numModeInfoArrayElements;
    // The rotations are noted before Apply judges the call, so the log shows what was asked for
    // even when it is refused. A null array leaves them empty.
    if (pathArray != nullptr) {
        for (UINT32 i = 0; i < numPathArrayElements; ++i) {
            entry.rotations.push_back(pathArray[i].targetInfo.rotation);
        }
    }
    entry.result =
        Apply(numPathArrayElements, pathArray, numModeInfoArrayElements, modeInfoArray, flags);
    applyLog_.push_back(std::move(entry));
    return applyLog_.back().result;
}

// Works on a copy of the monitors and puts it in place as the very last step, so a configuration
// that is refused halfway, or only validated, changes nothing.
win::LONG Display::Apply(UINT32 numPaths, const win::DISPLAYCONFIG_PATH_INFO* paths,
                         UINT32 numModes, const win::DISPLAYCONFIG_MODE_INFO* modes, UINT32 flags) {
    if (applyResult != win::ERROR_SUCCESS) {
        return applyResult;
    }
    if ((flags & win::SDC_USE_SUPPLIED_DISPLAY_CONFIG) == 0) {
        // The system only applies configurations it supplies; the database topologies
        // (SDC_TOPOLOGY_*) are not simulated.
        return kErrorNotSupported;
    }
    const bool apply = (flags & win::SDC_APPLY) != 0;
    const bool validate = (flags & win::SDC_VALIDATE) != 0;
    // Exactly one of apply and validate must be set; both or neither is refused. A call without
    // modes passes here but cannot succeed, since an active path needs a source mode below.
    if (apply == validate || paths == nullptr || numPaths == 0 ||
        (numModes > 0 && modes == nullptr)) {
        return win::ERROR_INVALID_PARAMETER;
    }

    // Only the active paths of the supplied configuration count; they define the new topology.
    std::vector<Monitor> next = monitors;
    // A monitor that no active path names ends up dark. It keeps its rotation and position, which
    // are overwritten only for the monitors that are named.
    for (Monitor& m : next) {
        m.active = false;
        m.cloneOf = -1;
    }
    // Pairs a source id with the index of the first monitor that shows it; a later path with the
    // same source becomes a clone of that monitor.
    std::vector<std::pair<UINT32, int>> firstOfSource;
    for (UINT32 i = 0; i < numPaths; ++i) {
        const win::DISPLAYCONFIG_PATH_INFO& path = paths[i];
        if ((path.flags & win::DISPLAYCONFIG_PATH_ACTIVE) == 0) {
            continue;
        }
        int m = FindMonitor(path.targetInfo);
        UINT32 idx = path.sourceInfo.modeInfoIdx;
        win::DISPLAYCONFIG_ROTATION rotation = path.targetInfo.rotation;
        // Refuses an unknown target, a target named twice, a mode that is out of range, not a
        // source mode or of another source, and a rotation outside the four known ones. The order
        // matters: m and idx are proved in range before they index next and modes.
        if (m < 0 || next[static_cast<std::size_t>(m)].active || idx >= numModes ||
            modes[idx].infoType != win::DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE ||
            modes[idx].id != path.sourceInfo.id ||
            rotation < win::DISPLAYCONFIG_ROTATION_IDENTITY ||
            rotation > win::DISPLAYCONFIG_ROTATION_ROTATE270) {
            return win::ERROR_INVALID_PARAMETER;
        }
        Monitor& monitor = next[static_cast<std::size_t>(m)];
        monitor.active = true;
        monitor.rotation = rotation;
        // Only the position is taken from the mode. The monitor keeps its own width and height, so
        // a different size in the supplied mode has no effect.
        monitor.position = modes[idx].sourceMode.position;
        auto shared =
            std::find_if(firstOfSource.begin(), firstOfSource.end(),
                         [&](const auto& entry) { return entry.first == path.sourceInfo.id; });
        if (shared != firstOfSource.end()) {
            // Points at the first monitor of the source, whose own cloneOf stays -1, and never at
            // another clone. Build follows a single step and relies on this: three paths on one
            // source all lead back to the first.
            monitor.cloneOf = shared->second;
        } else {
            firstOfSource.emplace_back(path.sourceInfo.id, m);
        }
    }
    if (firstOfSource.empty()) {
        return win::ERROR_INVALID_PARAMETER; // no desktop left to show
    }
    // Validation has passed the same checks as a real apply and leaves before the first lasting
    // change.
    if (validate) {
        return win::ERROR_SUCCESS;
    }
    if ((flags & win::SDC_SAVE_TO_DATABASE) != 0) {
        for (Monitor& m : next) {
            // A dark monitor keeps the rotation saved for it earlier, because this configuration
            // says nothing about it.
            if (m.active) {
                m.savedRotation = m.rotation;
            }
        }
    }
    monitors = std::move(next);
    return win::ERROR_SUCCESS;
}

win::LONG
Display::DisplayConfigGetDeviceInfo(win::DISPLAYCONFIG_DEVICE_INFO_HEADER* requestPacket) {
    ++calls_.deviceInfo;
    if (requestPacket == nullptr) {
        return win::ERROR_INVALID_PARAMETER;
    }
    // Bound by the system but never asked: no device information is simulated.
    return kErrorNotSupported;
}

} // namespace sim
