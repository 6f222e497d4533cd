// Motion recorded on a tablet: the sample lines of a saved trace in the monitors' layouts, the
// owner's label file and its mistakes, and a recording made from the virtual tablet's own trace,
// scored like the scenario it was played from.
#include "program.h"
#include "recording.h"
#include "scenario.h"
#include "score.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kSource = ORIENTIX_SOURCE_DIR;

struct TempDir {
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "recordingXXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
    std::filesystem::path path;
};

TEST(Recording, SampleLinesAreFoundInEveryMonitorsLayout) {
    const std::string trace =
        // DebugView's saved log: number, time, process, then the line
        "00000001\t0.00000000\t[2212] KvOrientix 2026/12/18 09:00(00) - Accelerometer X =  3\n"
        "00000002\t0.00001000\t[2212] KvOrientix 2026/12/18 09:00(00) - Sample : Tick 4294967000 "
        "X 3 Y -60 Z 20\r\n"
        // the dbwin monitor: the process and the line
        "2212: KvOrientix 2026/12/18 09:00(00) - Sample : Tick 4294967196 X 2 Y -61 Z 21\n"
        // cut short by the monitor's buffer: no sample
        "2212: KvOrientix 2026/12/18 09:00(00) - Sample : Tick 100 X 2 Y\n"
        // the virtual tablet's timeline, after the tick wrapped
        "   12.500    |          KvOrientix 2026/12/18 09:00(12) - Sample : Tick 200 X -1 Y 0 "
        "Z 64\n";
    std::vector<vt::TimedReading> s = vt::TraceSamples(trace);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].t, 0u);
    EXPECT_EQ(s[1].t, 196u);
    EXPECT_EQ(s[2].t, 496u) << "through the wrap at 2^32";
    EXPECT_EQ(s[1].reading.x, 2);
    EXPECT_EQ(s[1].reading.y, -61);
    EXPECT_EQ(s[2].reading.z, 64);
    // A given start tick is time 0; what came before it is left out.
    EXPECT_EQ(vt::TraceSamples(trace, 4294966000u)[0].t, 1000u);
    s = vt::TraceSamples(trace, 4294967100u);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].t, 96u);
    EXPECT_EQ(s[1].t, 396u);
    // Another run's ticks start again from a small number: the reading stops there.
    int back = -1;
    s = vt::TraceSamples("- Sample : Tick 5000 X 1 Y 2 Z 3\n"
                         "- Sample : Tick 5500 X 1 Y 2 Z 3\n"
                         "- Sample : Tick 20 X 1 Y 2 Z 3\n",
                         std::nullopt, &back);
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(back, 3);
    vt::TraceSamples(trace, std::nullopt, &back);
    EXPECT_EQ(back, 0);
    // Saved as UTF-16 with its byte-order mark.
    std::string wide = "\xFF\xFE";
    for (char c : std::string("x - Sample : Tick 70 X 1 Y 2 Z 3\r\n")) {
        wide += c;
        wide += '\0';
    }
    s = vt::TraceSamples(wide);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].reading.z, 3);
}

TEST(Recording, TheLabelFileSaysWhatWasWantedOrWhereItIsWrong) {
    TempDir dir;
    dir.Write("t.log", "- Sample : Tick 1000 X 60 Y 0 Z 30\n- Sample : Tick 61000 X 0 Y 60 Z 30\n");
    vt::Recording r = vt::ParseRecording("# on the sofa\n"
                                         "trace t.log\n"
                                         "want 0 from 0s\n"
                                         "want 90 from 1:00\n"
                                         "lying from 2m to 3m\n"
                                         "glance from 10s to 12s held 1.5s\n"
                                         "glance from 20s to 21s\n",
                                         dir.path / "sofa.recording");
    ASSERT_EQ(r.samples.size(), 2u);
    EXPECT_EQ(r.samples[1].t, 60000u);
    ASSERT_EQ(r.labels.wanted.size(), 2u);
    EXPECT_EQ(r.labels.wanted[1].t, 60000u);
    EXPECT_EQ(r.labels.wanted[1].value, 90);
    ASSERT_EQ(r.labels.ambiguous.size(), 1u);
    EXPECT_EQ(r.labels.ambiguous[0].to, 183000u) << "3 s after sitting up";
    ASSERT_EQ(r.labels.glances.size(), 2u);
    EXPECT_EQ(r.labels.glances[0].heldOverMs, 1500u);
    EXPECT_EQ(r.labels.glances[1].heldOverMs, 1000u);
    vt::Scenario s = vt::RecordingScenario(r);
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[1].kind, vt::Event::Kind::Sample);
    EXPECT_EQ(s.events[1].atMs, 60000u);
    EXPECT_EQ(s.events[2].kind, vt::Event::Kind::End);

    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"want 0 from 0s\n", "sofa.recording:0: no 'trace FILE'"},
        {"trace t.log\n", "sofa.recording:0: no 'want' line"},
        {"trace t.log\nwant 45 from 0s\n", "sofa.recording:2: expected 'want 0|90|180|270"},
        {"trace t.log\nwant 0 from soon\n", "sofa.recording:2: 'soon' is no time"},
        {"trace t.log\nwant 0 from 5s\nwant 90 from 1s\n", "sofa.recording:3: the wishes"},
        {"trace t.log\nwant 0 from 0s\nlying from 5s to 1s\n", "sofa.recording:3: the span"},
        {"trace t.log\nwant 0 from 0s\nglance from 1s to 2s held 3s\n",
         "sofa.recording:3: a glance cannot"},
        {"trace t.log\nwant 0 from 0s\njump\n", "sofa.recording:3: unknown statement 'jump'"},
        {"trace none.log\nwant 0 from 0s\n", "cannot open the trace"},
        {"trace sofa.recording\nwant 0 from 0s\n", "has no sample lines"},
        {"trace twice.log\nwant 0 from 0s\n", "twice.log:2: the tick goes back"},
    };
    dir.Write("sofa.recording", "");
    dir.Write("twice.log", "- Sample : Tick 900 X 1 Y 2 Z 3\n- Sample : Tick 30 X 1 Y 2 Z 3\n");
    for (const Case& c : cases) {
        try {
            vt::ParseRecording(c.text, dir.path / "sofa.recording");
            ADD_FAILURE() << c.text << ": accepted";
        } catch (const vt::ScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.text << ": " << e.what();
        }
    }
}

// A motion scenario played with the trace at the sample level (and the observer reading every
// 50 ms, as docs/detection.md asks of a recording), its trace saved and labelled: the recording
// scores as the scenario does, within what 50 ms between samples allow.
TEST(Recording, TheVirtualTabletsOwnTraceScoresAsItsScenario) {
    TempDir dir;
    std::vector<vt::ScoreCase> played;
    for (const char* name : {"glances", "lying", "turns"}) {
        vt::Scenario s =
            vt::LoadScenario(kSource / "scenarios/motion" / (std::string(name) + ".scenario"));
        // Held still over: a swaying glance lies on the phone listener's edge in one sampling
        // and not in the other, a difference of the reference's, not of the recording's.
        s.machine.glanceSwayDeg = 0;
        played.emplace_back(s);
        vt::Scenario recorded = s;
        recorded.machine.debugLevel = 2;
        recorded.machine.settings.push_back({u"DefaultSetting", u"ObserveInterval", u"50", 0});
        vt::PlayOptions options;
        options.dataFolder = kSource / "data";
        options.trace = true;
        vt::PlayResult result = vt::Play(recorded, options, vt::OrientixProgram());
        std::string trace;
        for (const std::string& line : result.lines) {
            trace += line + "\n";
        }
        dir.Write(std::string(name) + ".log", trace);
        dir.Write(std::string(name) + ".recording",
                  vt::LabelsOfScenario(s, std::string(name) + ".log"));
    }
    std::vector<vt::ScoreCase> recordings = vt::LoadScoreCases({dir.path});
    ASSERT_EQ(recordings.size(), played.size());
    std::vector<vt::Contender> contenders;
    for (const vt::Contender& c : vt::DetectionContenders()) {
        if (c.name == "Orientix, seed defaults" || c.name.rfind("recommended", 0) == 0 ||
            c.name == "phone listener, 66 ms" || c.name == "sensor proxy, 700 ms") {
            contenders.push_back(c);
        }
    }
    ASSERT_EQ(contenders.size(), 4u);
    vt::PlayOptions options;
    options.dataFolder = kSource / "data";
    std::vector<vt::ScoreRow> want =
        vt::ScoreScenarios(played, contenders, options, vt::OrientixProgram());
    std::vector<vt::ScoreRow> got =
        vt::ScoreScenarios(recordings, contenders, options, vt::OrientixProgram());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const vt::TurnScore& a = want[i].score;
        const vt::TurnScore& b = got[i].score;
        EXPECT_GT(a.wrongTurns + a.lyingTurns, 0) << want[i].name << ": nothing to compare";
        EXPECT_EQ(b.wantedTurns, a.wantedTurns) << want[i].name;
        EXPECT_EQ(b.wrongTurns, a.wrongTurns) << want[i].name;
        EXPECT_EQ(b.lyingTurns, a.lyingTurns) << want[i].name;
        EXPECT_EQ(b.missedTurns, a.missedTurns) << want[i].name;
        EXPECT_NEAR(b.wrongCost, a.wrongCost, 1e-9) << want[i].name;
        EXPECT_NEAR(double(b.LatencyPercentile(50)), double(a.LatencyPercentile(50)), 50)
            << want[i].name;
        EXPECT_NEAR(double(b.LatencyPercentile(95)), double(a.LatencyPercentile(95)), 50)
            << want[i].name;
    }
}

} // namespace
