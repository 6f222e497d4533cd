// A week in the user's hands: seven simulated days of a convertible in use, played through the
// whole program by the virtual tablet's player. Every few minutes the tablet is turned, with the
// wobbles of a hand before it settles; it sleeps at night, docks in its cradle for the working
// day, is folded into a tablet and back, gets an external monitor, a locked console, Explorer
// restarts, menu clicks, command switches, a turn by hand and calibrations.
//
// At the end of every day (asleep, at midnight) it notes what the program holds: the heap its
// own code allocated and has not released, its kernel and registry handles, images, menus,
// windows and notification icons. Nothing of it may grow from the first day to the seventh.
//
//   orientix-soak [--days N] [--scenario | --timeline]
//       the table of figures per day, exit code 1 when any grew; --scenario prints the
//       generated scenario instead, --timeline the played timeline after the table
#include "alloc_counter.h"

#include "cli.h"
#include "platform/sim/machine.h"
#include "player.h"
#include "program.h"
#include "scenario.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint64_t kMinute = 60 * 1000;
constexpr std::uint64_t kHour = 60 * kMinute;
constexpr std::uint64_t kDay = 24 * kHour;

// The scenario text of the week: one line per event, times in milliseconds.
class Week {
public:
    explicit Week(int days) : days_(days) {}

    std::string Text() {
        At(0, "hold pitch 60"); // the first day begins with the start, awake
        for (int d = 0; d < days_; ++d) {
            Day(d * kDay);
        }
        At(days_ * kDay, "end");
        // In time order; events of the same time in the order they were made.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out = "title     A week in the user's hands\nproduct   convertible\n\n";
        for (const auto& [ms, event] : events_) {
            out += std::to_string(ms) + "ms " + event + "\n";
        }
        return out;
    }

private:
    void At(std::uint64_t ms, const std::string& event) { events_.emplace_back(ms, event); }
    std::uint64_t Between(std::uint64_t from, std::uint64_t to) {
        return std::uniform_int_distribution<std::uint64_t>(from, to)(random_);
    }
    int Angle(int around, int spread) {
        return around + std::uniform_int_distribution<int>(-spread, spread)(random_);
    }

    // A turn to one of the attitudes of use, with a hand's wobble before it settles.
    void Turn(std::uint64_t t) {
        static const char* const kAttitudes[][2] = {{"60", "0"},  {"0", "-60"},  {"0", "60"},
                                                    {"-60", "0"}, {"25", "-35"}, {"5", "3"}};
        const auto& a = kAttitudes[Between(0, std::size(kAttitudes) - 1)];
        int wobbles = static_cast<int>(Between(1, 4));
        for (int i = 0; i < wobbles; ++i) {
            At(t, "hold pitch " + std::to_string(Angle(std::stoi(a[0]), 10)) + " roll " +
                      std::to_string(Angle(std::stoi(a[1]), 10)));
            t += Between(200, 1500);
        }
        At(t, std::string("hold pitch ") + a[0] + " roll " + a[1]);
    }

    // Something other than a turn, now and then in the waking hours.
    void Other(std::uint64_t t, int kind) {
        switch (kind) {
        case 0:
            At(t, "menu pause");
            At(t + 10 * kMinute, "menu resume");
            break;
        case 1:
            At(t, "menu auto-pause");
            At(t + 20 * kMinute, "menu auto-pause");
            break;
        case 2:
            At(t, "menu balloon");
            At(t + 5 * kMinute, "menu balloon");
            break;
        case 3:
            At(t, "menu");
            break;
        case 4:
            At(t, "menu help");
            break;
        case 5:
            At(t, "start /PT");
            At(t + 3000, "balloon-click");
            At(t + kMinute, "start /PT");
            break;
        case 6:
            At(t, "start /PP");
            At(t + 2 * kMinute, "start /PR");
            break;
        case 7:
            At(t, "start /AE");
            At(t + kMinute, "start /AT");
            At(t + 2 * kMinute, "start /AD");
            break;
        case 8:
            At(t, "start");
            break;
        case 9:
            At(t, "start /C");
            break;
        case 10:
            At(t, "answer cancel");
            At(t, "menu calibrate");
            break;
        case 11:
            At(t, "menu calibrate");
            break;
        case 12:
            At(t, "taskbar-restart");
            break;
        case 13:
            At(t, "console disconnect");
            At(t + 15 * kMinute, "console connect");
            break;
        case 14:
            At(t, "monitor clone");
            At(t + 30 * kMinute, "monitor unplugged");
            break;
        case 15:
            At(t, "rotate-by-hand 90");
            At(t + 5 * kMinute, "rotate-by-hand 0");
            break;
        case 16:
            At(t, "tablet-mode off");
            At(t + 40 * kMinute, "tablet-mode on");
            break;
        case 17:
            At(t, "end-session cancelled");
            break;
        case 18:
            At(t, "undock");
            At(t + 30 * kMinute, "dock");
            break;
        case 19:
            At(t, "sensor fails 3");
            break;
        }
    }
    static constexpr int kOtherKinds = 20;

    void Day(std::uint64_t d) {
        if (d > 0) {
            // Midnight, asleep on the table: the last day's figures are taken here.
            At(d, "flat");
            At(d + 7 * kHour, "resume");
        }
        At(d + 7 * kHour + 5 * kMinute, "tablet-mode on");
        At(d + 8 * kHour, "dock");
        At(d + 9 * kHour, "monitor extended");
        At(d + 12 * kHour, "monitor unplugged");
        At(d + 12 * kHour + 30 * kMinute, "undock");
        At(d + 13 * kHour + 30 * kMinute, "dock");
        At(d + 17 * kHour, "undock");
        At(d + 20 * kHour, "monitor only"); // the lid closed on a monitor, for a film
        At(d + 21 * kHour, "monitor unplugged");
        At(d + 22 * kHour + 50 * kMinute, "tablet-mode off");

        // The waking hours: a turn every few minutes, and every kind of other use once, at
        // random times between the turns.
        std::vector<std::uint64_t> others;
        for (int k = 0; k < kOtherKinds; ++k) {
            others.push_back(Between(d + 7 * kHour + 10 * kMinute, d + 22 * kHour));
        }
        std::uint64_t t = d + 7 * kHour + 2 * kMinute;
        std::vector<bool> done(kOtherKinds, false);
        while (t < d + 22 * kHour + 45 * kMinute) {
            Turn(t);
            std::uint64_t next = t + Between(2 * kMinute, 6 * kMinute);
            for (int k = 0; k < kOtherKinds; ++k) {
                if (!done[k] && others[k] >= t && others[k] < next) {
                    done[k] = true;
                    Other(t + kMinute, k);
                }
            }
            t = next;
        }
        At(d + 23 * kHour, "hold pitch 60");
        At(d + 23 * kHour + kMinute, "sleep");
    }

    int days_;
    std::mt19937_64 random_{20261218};
    std::vector<std::pair<std::uint64_t, std::string>> events_;
};

struct Figures {
    std::size_t heapBytes = 0;
    std::size_t heapBlocks = 0;
    std::size_t handles = 0; // kernel objects and registry keys of the program's process
    std::size_t images = 0;
    std::size_t menus = 0;
    std::size_t windows = 0;
    std::size_t icons = 0;
};

Figures Measure(sim::Machine& machine) {
    Figures f;
    f.heapBytes = harness::HeldBytes();
    f.heapBlocks = harness::HeldBlocks();
    f.handles = machine.kernel.OpenHandleCount() + machine.registry.OpenHandleCount();
    f.images = machine.resources.LiveImages();
    f.menus = machine.menus.LiveMenus();
    for (const sim::Window* w : machine.windows.Windows()) {
        f.windows += w->processId == sim::kThisProcessId ? 1 : 0;
    }
    f.icons = machine.notificationArea.icons.size();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    int days = 7;
    bool printScenario = false;
    bool printTimeline = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--days") == 0 && i + 1 < argc) {
            days = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--scenario") == 0) {
            printScenario = true;
        } else if (std::strcmp(argv[i], "--timeline") == 0) {
            printTimeline = true;
        } else {
            std::fprintf(stderr, "usage: orientix-soak [--days N] [--scenario | --timeline]\n");
            return 2;
        }
    }
    if (days < 2) {
        std::fprintf(stderr, "orientix-soak: at least two days to compare\n");
        return 2;
    }
    const std::string text = Week(days).Text();
    if (printScenario) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    const vt::Scenario scenario = vt::ParseScenario(text, "week.scenario");

    std::vector<Figures> daily;
    vt::PlayOptions options;
    options.dataFolder = std::string(ORIENTIX_SOURCE_DIR) + "/data";
    options.sensorSeries = false; // a week of reads twice a second
    options.beforeEvent = [&](const vt::Event& e) {
        if (e.atMs > 0 && e.atMs % kDay == 0 && daily.size() < e.atMs / kDay) {
            daily.push_back(Measure(sim::Machine::Current()));
        }
    };
    // The program's heap is what its own code allocates from its start on.
    vt::Program orientix = vt::OrientixProgram();
    vt::Program program{[&](const std::u16string& tail) {
                            harness::CountAllocations counting;
                            return orientix.run(tail);
                        },
                        orientix.attach};
    vt::PlayResult result = vt::Play(scenario, options, program);
    if (result.exitCode) {
        std::printf("orientix-soak: the program ended with exit code %d on the way\n",
                    *result.exitCode);
        return 1;
    }

    std::printf("orientix-soak: %d simulated days, %zu events, %zu timeline lines\n", days,
                scenario.events.size(), result.lines.size());
    std::printf("  day  heap bytes  heap blocks  handles  images  menus  windows  icons\n");
    for (std::size_t d = 0; d < daily.size(); ++d) {
        const Figures& f = daily[d];
        std::printf("  %3zu  %10zu  %11zu  %7zu  %6zu  %5zu  %7zu  %5zu\n", d + 1, f.heapBytes,
                    f.heapBlocks, f.handles, f.images, f.menus, f.windows, f.icons);
    }
    if (printTimeline) {
        std::fputs(vt::TimelineText(scenario, result).c_str(), stdout);
    }
    if (daily.size() != static_cast<std::size_t>(days)) {
        std::printf("orientix-soak: only %zu of %d days were measured\n", daily.size(), days);
        return 1;
    }
    const Figures& first = daily.front();
    const Figures& last = daily.back();
    struct Row {
        const char* name;
        std::size_t first, last;
    };
    const Row rows[] = {{"heap bytes", first.heapBytes, last.heapBytes},
                        {"heap blocks", first.heapBlocks, last.heapBlocks},
                        {"handles", first.handles, last.handles},
                        {"images", first.images, last.images},
                        {"menus", first.menus, last.menus},
                        {"windows", first.windows, last.windows},
                        {"icons", first.icons, last.icons}};
    int grew = 0;
    for (const Row& r : rows) {
        if (r.last > r.first) {
            std::printf("orientix-soak: %s grew from %zu on day 1 to %zu on day %d\n", r.name,
                        r.first, r.last, days);
            ++grew;
        }
    }
    if (grew == 0) {
        std::printf("orientix-soak: nothing the program holds grew from day 1 to day %d\n", days);
    }
    return grew == 0 ? 0 : 1;
}
