/*
 * Turns a scenario's machine description into the state of a simulated machine, then moves its
 * dock and tablet-mode switches as events ask. SetUpMachine copies the installation data, edits
 * the copy's settings, and loads registry data from the general to the particular, so that later
 * sources override earlier ones. The switches live in that registry: FindSwitch looks them up anew
 * for each use, and SwitchProblem decides beforehand whether an event can move one. CheckSwitches
 * and the setters therefore need a machine already set up, and the temporary folder must outlast
 * the machine's use of its files.
 */
#include "setup.h"

#include "devices/CKeypanelLink.h"
#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"
#include "platform/sim/text.h"
#include "support/CSettingMgr.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace vt {

namespace {

using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;

// Buttons 3 (the tablet-mode switch) and 4 (the dock switch), each reporting its second
// state: undocked, and screen not folded over.
constexpr const char16_t* kButtonData =
    u"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons]\n"
    u"\"RotateBtnIndex\"=dword:00000003\n"
    u"\"DockBtnIndex\"=dword:00000004\n"
    u"\n"
    u"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons\\3]"
    u"\n"
    u"\"SwitchReportState\"=dword:00000000\n"
    u"\"SwitchState1\"=dword:00000001\n"
    u"\"SwitchState2\"=dword:00000000\n"
    u"\n"
    u"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons\\4]"
    u"\n"
    u"\"SwitchReportState\"=dword:00000000\n"
    u"\"SwitchState1\"=dword:00000001\n"
    u"\"SwitchState2\"=dword:00000000\n";

// The empty line at the end separates this key from the button data that ProductRegistry appends.
std::u16string Screenset(int slate) {
    return std::u16string(u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Screenset]\n") +
           u"\"Version\"=\"2.1.0\"\n\"Slate\"=dword:0000000" + (slate != 0 ? u"1" : u"0") + u"\n\n";
}

// Sets wide when the file opens with the bytes FF FE, which WriteFileBytes16 needs to write the
// same encoding back. A file that cannot be opened reads as empty, single-byte text.
std::u16string ReadFileBytes16(const std::filesystem::path& file, bool* wide) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *wide = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
            static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (!*wide) {
        return sim::FromAnsi(bytes);
    }
    // The mark is left out, and an odd last byte is dropped by the division: FF FE 41 00 gives (4
    // - 2) / 2 = 1 unit, 0x0041.
    std::u16string text((bytes.size() - 2) / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the casts to unsigned char, a byte from 0x80 up could be sign-extended and spoil
        // the other half of the unit.
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                        static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    }
    return text;
}

// Replaces the whole file. The mark that ReadFileBytes16 removed is put back for wide text.
void WriteFileBytes16(const std::filesystem::path& file, const std::u16string& text, bool wide) {
    std::string bytes;
    if (wide) {
        bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    } else {
        for (char16_t c : text) {
            // Single-byte output has no room for units above 0xFF, so a setting with such a
            // character gets a question mark in its place.
            bytes.push_back(c < 0x100 ? static_cast<char>(c) : '?');
        }
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::u16string_view TrimView(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The section a line opens, or none.
std::optional<std::u16string_view> SectionOf(std::u16string_view line) {
    // Blanks around and inside the brackets do not count: "[ Main ]" opens "Main". A line with
    // text after the closing bracket is not taken as a section. The result is a view into the line
    // and must not outlive it.
    line = TrimView(line);
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
        return TrimView(line.substr(1, line.size() - 2));
    }
    return std::nullopt;
}

// Compares what stands before the first equals sign, without case or outer blanks. A line
// commented out with a semicolon does not match, because the semicolon stays part of the name.
bool IsKey(std::u16string_view line, std::u16string_view key) {
    std::size_t eq = line.find(u'=');
    return eq != std::u16string_view::npos && sim::EqualsNoCase(TrimView(line.substr(0, eq)), key);
}

// Applies one change: with a value the key is replaced or added, without one its line is removed.
// Removing from a section that does not exist leaves the lines as they are.
void EditIni(std::vector<std::u16string>& lines, const SettingOverride& change) {
    // Only the first section of a name counts, as Windows reads it.
    std::size_t begin = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto section = SectionOf(lines[i]);
        if (section && sim::EqualsNoCase(*section, change.section)) {
            begin = i + 1;
            break;
        }
    }
    std::u16string entry;
    if (change.value) {
        entry = change.key + u"=" + *change.value;
    }
    if (begin == lines.size()) {
        if (change.value) {
            // Sets the new section off with an empty line, unless the file is empty or already
            // ends in a blank one.
            if (!lines.empty() && !TrimView(lines.back()).empty()) {
                lines.emplace_back();
            }
            lines.push_back(u"[" + change.section + u"]");
            lines.push_back(entry);
        }
        return;
    }
    // The search stops at the next section header, so a key of the same name in another section
    // stays untouched.
    std::size_t end = begin;
    while (end < lines.size() && !SectionOf(lines[end])) {
        ++end;
    }
    for (std::size_t i = begin; i < end; ++i) {
        // The first match in the section is the one changed. Returning at once also means that the
        // loop never goes on with an end that the erase has made stale.
        if (IsKey(lines[i], change.key)) {
            if (change.value) {
                lines[i] = entry;
            } else {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }
    if (change.value) {
        // A new key goes before the blank lines that close the section. With the header at 0, a
        // key at 1, a blank line at 2 and the next header at 3, at moves from 3 to 2 and the blank
        // line still separates the sections.
        std::size_t at = end;
        while (at > begin && TrimView(lines[at - 1]).empty()) {
            --at;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
}

// A button key's full path and its two report values: state1 stands for docked or tablet mode on,
// state2 for the opposite, with the tablet pair swapped under VarexMode.
struct Switch {
    std::u16string key;
    win::DWORD state1 = 0;
    win::DWORD state2 = 0;
};

std::optional<win::DWORD> Dword(const sim::Machine& machine, std::u16string_view path,
                                std::u16string_view name) {
    return machine.registry.GetDword(HKEY_LOCAL_MACHINE, path, name);
}

// The button subkey that an index value of the Buttons key names, as the button driver keeps it.
std::optional<Switch> FindSwitch(const sim::Machine& machine, std::u16string_view indexName) {
    if (!machine.registry.KeyExists(HKEY_LOCAL_MACHINE, kButtonsKey)) {
        return std::nullopt;
    }
    // A missing index value counts as button 0, which then still needs its own subkey. 255 is the
    // driver's way of saying that there is no such switch.
    win::DWORD index = Dword(machine, kButtonsKey, indexName).value_or(0);
    if (index == 255) {
        return std::nullopt;
    }
    Switch s;
    // Index 4 gives the Buttons path followed by "\4".
    s.key = std::u16string(kButtonsKey) + u"\\" + sim::FromUtf8(std::to_string(index));
    if (!machine.registry.KeyExists(HKEY_LOCAL_MACHINE, s.key)) {
        return std::nullopt;
    }
    // Missing states both read as 0, which makes them equal; SwitchProblem reports that where the
    // two must differ.
    s.state1 = Dword(machine, s.key, u"SwitchState1").value_or(0);
    s.state2 = Dword(machine, s.key, u"SwitchState2").value_or(0);
    return s;
}

// True for a Note whose registry names an install folder; an empty string, at most its terminator,
// does not count. On such a machine the dock state is kept under kPxmKey and the dock button is
// not consulted.
bool SystemManagerNote(const sim::Machine& machine, const Scenario& scenario) {
    auto dir = machine.registry.GetValue(HKEY_LOCAL_MACHINE, kPxmKey, u"InstallDir");
    bool installed = dir && dir->data.size() > 2 && dir->data[0] != 0;
    return installed && scenario.machine.product == Product::Note;
}

// Puts the scenario's path and the event's line before the message, as in "day.txt:12: ...".
[[noreturn]] void Fail(const Scenario& scenario, const Event& event, const std::string& what) {
    throw ScenarioError(scenario.path.string() + ":" + std::to_string(event.line) + ": " + what);
}

// Asks through a settings manager made for this call; a value other than 1 counts as off.
bool VarexMode() {
    return CSettingMgr().GetSystemSetting(u"VarexMode") == 1;
}

void Report(sim::Machine& machine, const Switch& s, win::DWORD report) {
    machine.registry.SetDword(HKEY_LOCAL_MACHINE, s.key, u"SwitchReportState", report);
}

} // namespace

// The text has no .reg header, which SetUpMachine adds. Product::None gives empty text, and
// SetUpMachine then loads no product data and sets no switch.
std::u16string ProductRegistry(Product product) {
    switch (product) {
    case Product::Slate:
        return Screenset(1) + kButtonData;
    case Product::Convertible:
        return Screenset(0) + kButtonData;
    case Product::Note:
        // No rotation switch: the button driver says so with index 255.
        return Screenset(0) +
               u"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\"
               u"Buttons]\n\"RotateBtnIndex\"=dword:000000ff\n\"DockBtnIndex\"=dword:00000004\n\n"
               u"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\"
               u"Buttons\\4]\n\"SwitchReportState\"=dword:00000000\n"
               u"\"SwitchState1\"=dword:00000001\n\"SwitchState2\"=dword:00000000\n";
    case Product::None:
        break;
    }
    return u"";
}

TempFolder::TempFolder() {
    // mkdtemp replaces the six X in the string itself, so the path is taken from it only after the
    // call. If that fails, the constructor throws and there is no folder to remove.
    std::string pattern = (std::filesystem::temp_directory_path() / "orientix-sim.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder in " +
                                 std::filesystem::temp_directory_path().string());
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Splits the text at LF, applies the changes in order and joins the lines again, so the later of
// two changes to one key wins. Lines that ended in LF alone come out with CR LF, and a last line
// without an end gets one.
void EditIniFile(const std::filesystem::path& file, const std::vector<SettingOverride>& changes) {
    bool wide = false;
    std::u16string text = ReadFileBytes16(file, &wide);
    std::vector<std::u16string> lines;
    std::u16string_view rest = text;
    while (!rest.empty()) {
        std::size_t cut = rest.find(u'\n');
        std::u16string_view line = rest.substr(0, cut);
        if (!line.empty() && line.back() == u'\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        // After a final LF the rest is empty and the loop ends, so the file does not grow by an
        // empty line with each edit.
        rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 1);
    }
    for (const SettingOverride& change : changes) {
        EditIni(lines, change);
    }
    std::u16string out;
    for (const std::u16string& line : lines) {
        out += line + u"\r\n";
    }
    WriteFileBytes16(file, out, wide);
}

void ShowTopology(sim::Machine& machine, Topology topology) {
    sim::Display& display = machine.display;
    // The panel is monitor 0. Both of its rotations are noted before the switch and put back after
    // it, whatever the display call does to them; with no monitor to read, they count as
    // unrotated.
    win::DISPLAYCONFIG_ROTATION rotation = win::DISPLAYCONFIG_ROTATION_IDENTITY;
    win::DISPLAYCONFIG_ROTATION saved = win::DISPLAYCONFIG_ROTATION_IDENTITY;
    if (!display.monitors.empty()) {
        rotation = display.monitors[0].rotation;
        saved = display.monitors[0].savedRotation;
    }
    switch (topology) {
    case Topology::Panel:
        display.ShowInternalOnly();
        break;
    case Topology::Extended:
        display.ShowExtended();
        break;
    case Topology::Clone:
        display.ShowClone();
        break;
    case Topology::ExternalOnly:
        display.ShowExternalOnly();
        break;
    }
    if (!display.monitors.empty()) {
        display.monitors[0].rotation = rotation;
        display.monitors[0].savedRotation = saved;
    }
}

// The order matters: product data first, then the scenario's registry sources, then its single
// values, each able to override what came before.
void SetUpMachine(sim::Machine& machine, const Scenario& scenario,
                  const std::filesystem::path& dataFolder, const TempFolder& temp) {
    const MachineSpec& spec = scenario.machine;

    // The installation: the program folder holds a copy of data/, changed as the scenario says.
    std::filesystem::path program = temp.Path() / "program";
    // The edits below touch this copy, so the data folder serves the next scenario unchanged.
    std::filesystem::copy(dataFolder, program, std::filesystem::copy_options::recursive);
    if (!spec.settings.empty()) {
        // The changes go into each setting.ini at any depth, since the copy may hold more than
        // one.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(program)) {
            if (entry.is_regular_file() &&
                sim::EqualsNoCase(sim::FromUtf8(entry.path().filename().string()),
                                  u"setting.ini")) {
                EditIniFile(entry.path(), spec.settings);
            }
        }
    }
    const std::u16string programFolder = sim::FolderOf(machine.files.executablePath);
    // Mounted where the simulated executable lies, so the program finds the copy as its own
    // folder.
    machine.files.Mount(programFolder, program);
    // What the installation delivers beside them: the help launcher and its document.
    machine.files.AddVirtualFile(sim::JoinPath(programFolder, u"DocLauncher.exe"));
    machine.files.AddVirtualFile(sim::JoinPath(programFolder, u"Readme.html"));
    if (spec.language) {
        machine.locale.systemDefaultLangID = *spec.language;
    }

    std::u16string product = ProductRegistry(spec.product);
    if (!product.empty()) {
        machine.registry.LoadRegText(u"Windows Registry Editor Version 5.00\n\n" + product,
                                     "product data");
        // Not folded into tablet mode, as the installation reads the switch.
        if (auto s = FindSwitch(machine, u"RotateBtnIndex")) {
            // Under VarexMode the meaning of the states is swapped, so state1 is then the one for
            // tablet mode off. A Note has index 255 and skips this.
            Report(machine, *s, VarexMode() ? s->state1 : s->state2);
        }
    }
    // Loaded in the scenario's order and after the product data, so a source can replace the
    // product's values, even the switch report just written. An entry without a file carries its
    // text itself.
    for (const RegistrySource& source : spec.registry) {
        if (source.file.empty()) {
            machine.registry.LoadRegText(source.text, source.sourceName);
        } else {
            machine.registry.LoadRegFile(source.file);
        }
    }
    // Written after the sources, so it wins over a DebugLevel that one of them sets.
    if (spec.debugLevel) {
        machine.registry.SetDword(HKEY_LOCAL_MACHINE, kProductKey, u"DebugLevel", *spec.debugLevel);
    }
    if (spec.windowsVersion) {
        machine.version.major = spec.windowsVersion->first;
        machine.version.minor = spec.windowsVersion->second;
    }
    if (spec.sensorDriver) {
        machine.shockSensorDriver.Install();
    }
    if (spec.library != AccessLibrary::Missing) {
        sim::InstallAccessLibrary(machine);
    }
    // NoGain still has the library installed above; what differs is the gain information, cleared
    // here after the installation.
    if (spec.library == AccessLibrary::NoGain) {
        machine.embeddedController.gainInfo = 0;
    }

    // The topology comes first because ShowTopology carries the panel's old rotation over; the
    // scenario's rotation then replaces it.
    ShowTopology(machine, spec.topology);
    if (!machine.display.monitors.empty()) {
        // The enumerators follow one another in quarter turns: 270 / 90 = 3 steps from IDENTITY
        // gives ROTATE270.
        auto rotation = static_cast<win::DISPLAYCONFIG_ROTATION>(
            win::DISPLAYCONFIG_ROTATION_IDENTITY + spec.panelRotation / 90);
        machine.display.monitors[0].rotation = rotation;
        machine.display.monitors[0].savedRotation = rotation;
    }
}

namespace {

constexpr const char* kNoDockSwitch =
    "the machine has no dock switch (the button driver's DockBtnIndex is 255, or its button key "
    "is missing)";
constexpr const char* kNoTabletSwitch =
    "the machine has no tablet-mode switch (the button driver's RotateBtnIndex is 255, or its "
    "button key is missing)";

// What keeps the switch of a dock or tablet-mode event from moving, if anything.
std::optional<std::string> SwitchProblem(const sim::Machine& machine, const Scenario& scenario,
                                         const Event& event) {
    if (event.kind == Event::Kind::TabletMode) {
        auto s = FindSwitch(machine, u"RotateBtnIndex");
        if (!s) {
            return kNoTabletSwitch;
        }
        // Either direction of a tablet-mode event needs two distinct states, or on and off would
        // write the same value.
        if (s->state1 == s->state2) {
            return "the tablet-mode switch cannot change: its SwitchState1 and SwitchState2 are "
                   "equal";
        }
    } else if (event.kind == Event::Kind::Dock || event.kind == Event::Kind::Undock) {
        // The dock state of such a machine is a registry value of its own, so it needs no button.
        if (SystemManagerNote(machine, scenario)) {
            return std::nullopt;
        }
        auto s = FindSwitch(machine, u"DockBtnIndex");
        if (!s) {
            return kNoDockSwitch;
        }
        // Docking writes state1 and can go ahead with equal states; undocking would then write the
        // same value and still read as docked.
        if (event.kind == Event::Kind::Undock && s->state1 == s->state2) {
            return "the dock switch cannot report undocked: its SwitchState1 and SwitchState2 "
                   "are equal";
        }
    }
    return std::nullopt;
}

} // namespace

// The event must be a dock or undock event: SwitchProblem checks the dock button for those kinds
// alone, and the lookup at the end relies on that check. It runs before anything is written, so a
// refused event leaves the machine unchanged.
void SetDocked(sim::Machine& machine, const Scenario& scenario, const Event& event, bool docked) {
    if (auto problem = SwitchProblem(machine, scenario, event)) {
        Fail(scenario, event, *problem);
    }
    // The cradle is the dock: the embedded controller reports it as well.
    if (docked) {
        // Sets or clears the cradle bit alone; the other status bits keep their values.
        machine.embeddedController.switchStatus |= sim::EmbeddedController::kCradle;
    } else {
        machine.embeddedController.switchStatus &= ~sim::EmbeddedController::kCradle;
    }
    if (SystemManagerNote(machine, scenario)) {
        machine.registry.SetDword(HKEY_LOCAL_MACHINE, kPxmKey, u"DockState", docked ? 1 : 0);
        return;
    }
    auto s = FindSwitch(machine, u"DockBtnIndex");
    Report(machine, *s, docked ? s->state1 : s->state2);
}

// Needs a tablet-mode event, as SwitchProblem vouches for the rotation switch for that kind alone.
void SetTabletMode(sim::Machine& machine, const Scenario& scenario, const Event& event, bool on) {
    if (auto problem = SwitchProblem(machine, scenario, event)) {
        Fail(scenario, event, *problem);
    }
    auto s = FindSwitch(machine, u"RotateBtnIndex");
    // With VarexMode the installation reads the switch the other way round, for machines
    // whose switch reports inverted: such a machine reports the other state.
    bool inverted = VarexMode();
    // Without inversion, on gives state1 and off state2. With it, on gives state2 and off state1.
    Report(machine, *s, on != inverted ? s->state1 : s->state2);
}

bool TabletModeOn(sim::Machine&) {
    // Passes on the same VarexMode that SetTabletMode applies when writing, so that the two
    // inversions cancel out. The question goes through CKeypanelLink, and the machine parameter is
    // not used.
    return CKeypanelLink().UpdateTabletState(VarexMode() ? 1 : 0) == TABLET_ON;
}

// Runs against the registry as it stands, so it belongs after SetUpMachine. It throws at the first
// event in the timeline that has a problem, before the events are played; kinds other than dock
// and tablet mode pass.
void CheckSwitches(sim::Machine& machine, const Scenario& scenario) {
    for (const Event& event : scenario.events) {
        if (auto problem = SwitchProblem(machine, scenario, event)) {
            Fail(scenario, event, *problem);
        }
    }
}

} // namespace vt
