// The ways of deciding that docs/detection.md compares, in the order of its table: Orientix with
// setting.ini as shipped and with its detection options, and the two reference algorithms run
// on the same motion at their own sample rates and at Orientix's.
#include "motion.h"
#include "peers/phone_listener.h"
#include "peers/sensor_proxy.h"
#include "score.h"

#include <cstdio>

namespace vt {

namespace {

constexpr double kMetresPerCount = 9.80665 / kCountsPerG;
constexpr std::uint64_t kPhonePollMs = 66;     // the phone platform's UI sensor rate
constexpr std::uint64_t kOrientixPollMs = 500; // the shipped ObserveInterval

std::vector<Step> RunPhoneListener(const MotionModel& motion, std::uint64_t endMs,
                                   std::uint64_t periodMs) {
    peers::PhoneListener listener(0);
    int display = 0;
    std::vector<Step> steps{{0, display}};
    for (std::uint64_t t = periodMs; t <= endMs; t += periodMs) {
        Reading r = motion.ReadingAt(t);
        // The platform's x runs to the right edge and y to the top edge, and it reads the
        // reaction to gravity: upright, y is +g where the bottom-edge axis X reads +1 g.
        peers::PhoneListener::Sample s{-r.y * kMetresPerCount, r.x * kMetresPerCount,
                                       r.z * kMetresPerCount};
        int proposed = listener.Feed(t, s);
        if (proposed >= 0 && proposed * 90 != display) {
            display = proposed * 90;
            steps.push_back({t, display});
        }
        listener.SetCurrentRotation(display / 90); // as the window manager tells it
    }
    return steps;
}

int ProxyDegrees(peers::ProxyOrientation o) {
    switch (o) {
    case peers::ProxyOrientation::Normal:
        return 0;
    case peers::ProxyOrientation::RightUp: // left edge down
        return 90;
    case peers::ProxyOrientation::BottomUp:
        return 180;
    case peers::ProxyOrientation::LeftUp: // right edge down
        return 270;
    case peers::ProxyOrientation::Undefined:
        break;
    }
    return -1;
}

std::vector<Step> RunSensorProxy(const MotionModel& motion, std::uint64_t endMs,
                                 std::uint64_t periodMs) {
    auto orientation = peers::ProxyOrientation::Undefined;
    int display = 0;
    std::vector<Step> steps{{0, display}};
    for (std::uint64_t t = periodMs; t <= endMs; t += periodMs) {
        Reading r = motion.ReadingAt(t);
        // Gravity along the right edge is Y, along the top edge -X, out of the screen -Z.
        orientation = peers::SensorProxyOrientation(orientation, r.y, -r.x, -r.z);
        int degrees = ProxyDegrees(orientation);
        if (degrees >= 0 && degrees != display) {
            display = degrees;
            steps.push_back({t, display});
        }
    }
    return steps;
}

Contender Phone(const std::string& name, std::uint64_t periodMs) {
    return {name, {}, [periodMs](const MotionModel& m, std::uint64_t end) {
                return RunPhoneListener(m, end, periodMs);
            }};
}

Contender Proxy(const std::string& name, std::uint64_t periodMs) {
    return {name, {}, [periodMs](const MotionModel& m, std::uint64_t end) {
                return RunSensorProxy(m, end, periodMs);
            }};
}

SettingOverride Line(const std::u16string& section, const std::u16string& key,
                     const std::u16string& value) {
    return {section, key, value, 0};
}

Contender Orientix(const std::string& name, std::vector<SettingOverride> settings) {
    return {name, std::move(settings), {}};
}

SettingOverride Detection(const std::u16string& key, const std::u16string& value) {
    return Line(u"Detection", key, value);
}

} // namespace

const char* const kRecommended = "recommended: FastInterval=50, StillSpread=20, LeaveCredit=500, "
                                 "MinimumHold=1000, GrvSensitivityTime=1700, GainHold=5000, "
                                 "StrayTolerance=100";
const char* const kSeed = "Orientix, seed defaults";
const char* const kStillHoldRow = "FastInterval=50, StillSpread=20, LeaveCredit=500, "
                                  "MinimumHold=1000, GrvSensitivityTime=1700, GainHold=5000, "
                                  "StrayTolerance=100, StillHold=700, StillHoldSpread=4";

std::vector<SettingOverride> RecommendedSettings() {
    return {Detection(u"FastInterval", u"50"),
            Detection(u"StillSpread", u"20"),
            Detection(u"LeaveCredit", u"500"),
            Detection(u"MinimumHold", u"1000"),
            Line(u"DefaultSetting", u"GrvSensitivityTime", u"1700"),
            Detection(u"GainHold", u"5000"),
            Detection(u"StrayTolerance", u"100")};
}

std::vector<Contender> DetectionContenders() {
    std::vector<Contender> list;
    list.push_back(Orientix(kSeed, {}));
    // Each option alone, at the value that served it best of the few tried.
    list.push_back(Orientix("GravityTolerance=10", {Detection(u"GravityTolerance", u"10")}));
    list.push_back(Orientix("ShakeTolerance=25", {Detection(u"ShakeTolerance", u"25")}));
    list.push_back(Orientix("Hysteresis=8", {Detection(u"Hysteresis", u"8")}));
    list.push_back(Orientix("UpsideDownTilt=30", {Detection(u"UpsideDownTilt", u"30")}));
    list.push_back(Orientix("FastInterval=50", {Detection(u"FastInterval", u"50")}));
    list.push_back(Orientix("StillSpread=20", {Detection(u"StillSpread", u"20")}));
    list.push_back(Orientix("HoldGap=2000", {Detection(u"HoldGap", u"2000")}));
    // The antenna gain's hold: it leaves the turns alone and calms the gain on the lap.
    list.push_back(Orientix("GainHold=5000", {Detection(u"GainHold", u"5000")}));
    // The shipped key alone: what a longer hold costs without looking faster.
    list.push_back(Orientix("GrvSensitivityTime=1500",
                            {Line(u"DefaultSetting", u"GrvSensitivityTime", u"1500")}));
    // The recommended set without the stillness it asks for.
    list.push_back(Orientix("FastInterval=50, GrvSensitivityTime=1500",
                            {Detection(u"FastInterval", u"50"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"1500")}));
    // The first round's recommended set: looking fast, held still, a longer hold.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=1500",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"1500")}));
    // The hold counted from when the tablet left the display's orientation: a longer full
    // hold that a deliberate turn's time leaving shortens, with and without the stillness.
    list.push_back(Orientix("FastInterval=50, LeaveCredit=500, MinimumHold=1000, "
                            "GrvSensitivityTime=1700",
                            {Detection(u"FastInterval", u"50"), Detection(u"LeaveCredit", u"500"),
                             Detection(u"MinimumHold", u"1000"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"1700")}));
    list.push_back(Orientix(kRecommended, RecommendedSettings()));
    // The same with a new direction held still turning before the full hold: a quick deliberate
    // turn settles in the hands, a glance sways while it is over.
    {
        std::vector<SettingOverride> still = RecommendedSettings();
        still.push_back(Detection(u"StillHold", u"700"));
        still.push_back(Detection(u"StillHoldSpread", u"4"));
        list.push_back(Orientix(kStillHoldRow, std::move(still)));
    }
    // The second round's recommended set, without StrayTolerance: a noisy sensor's stray
    // samples, and those beyond the spread, restart its long hold.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=500, MinimumHold=1000, "
                            "GrvSensitivityTime=1700, GainHold=5000",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Detection(u"LeaveCredit", u"500"), Detection(u"MinimumHold", u"1000"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"1700"),
                             Detection(u"GainHold", u"5000")}));
    // The same full hold without the credit: what the credit buys back.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=1700",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"1700")}));
    // A longer hold still.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=1750",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"1750")}));
    // Tuned for the references' latencies instead: looking fast with a shorter hold.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=750",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"750")}));
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=300",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"300")}));
    // The same with the hold counted from leaving, tuned to the phone listener's medians.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=600, MinimumHold=500, "
                            "GrvSensitivityTime=1000",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Detection(u"LeaveCredit", u"600"), Detection(u"MinimumHold", u"500"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"1000")}));
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=300, MinimumHold=100, "
                            "GrvSensitivityTime=400",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Detection(u"LeaveCredit", u"300"), Detection(u"MinimumHold", u"100"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"400")}));
    // Tuned to the sensor proxy's medians: no new direction while leaning back beyond the
    // limit, as the proxy turns no tablet leaning back much further than 55 degrees.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=300, MinimumHold=50, "
                            "LeanLimit=62, GrvSensitivityTime=350",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Detection(u"LeaveCredit", u"300"), Detection(u"MinimumHold", u"50"),
                             Detection(u"LeanLimit", u"62"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"350")}));
    // The same with a wider classification, and the widest with the shortest hold.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=300, MinimumHold=50, "
                            "LeanLimit=62, GrvSensitivityTime=350, GrvSensitivityPitch=18, "
                            "GrvSensitivityRoll=12",
                            {Detection(u"FastInterval", u"50"), Detection(u"StillSpread", u"20"),
                             Detection(u"LeaveCredit", u"300"), Detection(u"MinimumHold", u"50"),
                             Detection(u"LeanLimit", u"62"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"350"),
                             Line(u"DefaultSetting", u"GrvSensitivityPitch", u"18"),
                             Line(u"DefaultSetting", u"GrvSensitivityRoll", u"12")}));
    list.push_back(Orientix("FastInterval=25, StillSpread=20, LeaveCredit=300, MinimumHold=1, "
                            "LeanLimit=60, GrvSensitivityTime=50, GrvSensitivityPitch=8, "
                            "GrvSensitivityRoll=22",
                            {Detection(u"FastInterval", u"25"), Detection(u"StillSpread", u"20"),
                             Detection(u"LeaveCredit", u"300"), Detection(u"MinimumHold", u"1"),
                             Detection(u"LeanLimit", u"60"),
                             Line(u"DefaultSetting", u"GrvSensitivityTime", u"50"),
                             Line(u"DefaultSetting", u"GrvSensitivityPitch", u"8"),
                             Line(u"DefaultSetting", u"GrvSensitivityRoll", u"22")}));
    list.push_back(Phone("phone listener, 66 ms", kPhonePollMs));
    list.push_back(Phone("phone listener, 500 ms", kOrientixPollMs));
    list.push_back(Proxy("sensor proxy, 700 ms", peers::kSensorProxyPollMs));
    list.push_back(Proxy("sensor proxy, 500 ms", kOrientixPollMs));
    return list;
}

} // namespace vt

namespace vt {

std::string GoalLines(const std::vector<ScoreRow>& rows) {
    auto find = [&](const std::string& name) -> const TurnScore* {
        for (const ScoreRow& r : rows) {
            if (r.name == name) {
                return &r.score;
            }
        }
        return nullptr;
    };
    const TurnScore* seed = find(kSeed);
    const TurnScore* best = find(kRecommended);
    if (seed == nullptr || best == nullptr) {
        return "";
    }
    auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
    char line[256];
    std::string text = "\nGoals, the recommended set:\n";
    double share = seed->wrongCost == 0 ? 0 : 100.0 * best->wrongCost / seed->wrongCost;
    std::snprintf(line, sizeof(line),
                  "- wrong-turn cost %.1f/h against %.1f/h of the seed defaults: %.0f %% of it "
                  "(goal at most 20 %%): %s\n",
                  best->WrongCostPerHour(), seed->WrongCostPerHour(), share, verdict(share <= 20));
    text += line;
    long long extra = static_cast<long long>(best->LatencyPercentile(50)) -
                      static_cast<long long>(seed->LatencyPercentile(50));
    std::snprintf(line, sizeof(line),
                  "- median latency %+lld ms against the seed defaults (goal at most +250): %s\n",
                  extra, verdict(extra <= 250));
    text += line;
    long long extra95 = static_cast<long long>(best->LatencyPercentile(95)) -
                        static_cast<long long>(seed->LatencyPercentile(95));
    std::snprintf(line, sizeof(line),
                  "- p95 latency %+lld ms against the seed defaults (goal at most +500): %s\n",
                  extra95, verdict(extra95 <= 500));
    text += line;
    std::snprintf(line, sizeof(line), "- missed turns %d against %d (goal no more): %s\n",
                  best->missedTurns, seed->missedTurns,
                  verdict(best->missedTurns <= seed->missedTurns));
    text += line;
    for (const ScoreRow& r : rows) {
        if (r.name.find("phone") == std::string::npos &&
            r.name.find("proxy") == std::string::npos) {
            continue;
        }
        bool fewer = best->wrongCost < r.score.wrongCost;
        bool faster = best->LatencyPercentile(50) <= r.score.LatencyPercentile(50);
        std::snprintf(line, sizeof(line),
                      "- against the %s: cost %.1f against %.1f/h, median %llu against %llu ms "
                      "(goal lower at equal or lower latency): %s\n",
                      r.name.c_str(), best->WrongCostPerHour(), r.score.WrongCostPerHour(),
                      static_cast<unsigned long long>(best->LatencyPercentile(50)),
                      static_cast<unsigned long long>(r.score.LatencyPercentile(50)),
                      verdict(fewer && faster));
        text += line;
    }
    return text;
}

} // namespace vt
