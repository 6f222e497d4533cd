/*
 * Seeds a simulated registry and checks what CKeypanelLink makes of it: product type, dock state,
 * tablet state and the profile that combines them. Small builders compose .reg text, Load puts it
 * into the current simulated machine, and a link made afterwards reads it; other tests start from
 * fixture files and then change single values. The registry has to be filled before the link is
 * made, because the product type is decided once, while the switches are read again at each
 * update. The table-driven tests give every case its own machine, so that no value carries over to
 * the next one.
 */
#include "harness.h"

#include "devices/CKeypanelLink.h"
#include "platform/sim/machine.h"

#include <filesystem>
#include <string>

namespace {

using win::HKEY_LOCAL_MACHINE;

// The paths leave out the root: Key writes it in front for .reg text, and the direct registry
// calls take HKEY_LOCAL_MACHINE as a separate argument.
constexpr const char16_t* kPxm = u"Software\\Korvane\\PXM";
constexpr const char16_t* kScreenset = u"SOFTWARE\\Korvane\\Screenset";
// The values of this key name buttons by number; a button's switch values lie in the subkey with
// that number.
constexpr const char16_t* kButtons =
    u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons";

// Pieces of .reg text for the maker's keys.
std::u16string Key(std::u16string_view path, std::u16string_view values) {
    // The closing newline also ends a last value written without one, such as "Type"="4" below, so
    // sections can be joined with + in any number.
    return u"[HKEY_LOCAL_MACHINE\\" + std::u16string(path) + u"]\n" + std::u16string(values) +
           u"\n";
}
std::u16string Pxm(std::u16string_view values) {
    return Key(kPxm, values);
}
// With no argument this still creates the key. Its mere presence matters: the Buttons key alone
// gives PRODUCT_UNKNOWN, and together with an empty Screenset key it gives a convertible.
std::u16string Screenset(std::u16string_view values = u"") {
    return Key(kScreenset, values);
}
std::u16string Buttons(std::u16string_view values) {
    return Key(kButtons, values);
}
// The subkey name is decimal while Dword writes hexadecimal: button 12 is the subkey "12", but
// DockBtnIndex 12 is written as dword:0000000c.
std::u16string Button(int number, std::u16string_view values) {
    return Key(std::u16string(kButtons) + u"\\" + sim::FromUtf8(std::to_string(number)), values);
}
std::u16string Dword(std::u16string_view name, unsigned value) {
    // Eight hexadecimal digits and the terminating null; 255 becomes 000000ff.
    char hex[9];
    std::snprintf(hex, sizeof(hex), "%08x", value);
    return u"\"" + std::u16string(name) + u"\"=dword:" + sim::FromUtf8(hex) + u"\n";
}
// The reported state is compared with the two known ones. For a dock switch a match with state1
// means docked, with state2 undocked, and with neither unknown.
std::u16string Switch(unsigned report, unsigned state1, unsigned state2) {
    return Dword(u"SwitchReportState", report) + Dword(u"SwitchState1", state1) +
           Dword(u"SwitchState2", state2);
}
// The raw string keeps the doubled backslashes, which is how .reg text escapes one. It cannot hold
// the \n escape, so the line end is a separate literal. A folder that is not empty is what makes
// the system manager count as installed.
const std::u16string kInstalled = uR"("InstallDir"="C:\\Program Files\\Korvane\\PXM")"
                                  u"\n";

// Writes to whichever machine is current at the call, so a test that wants its own must declare it
// first. The version header has to be the first line of .reg text.
void Load(const std::u16string& text) {
    sim::Machine::Current().registry.LoadRegText(u"Windows Registry Editor Version 5.00\n\n" +
                                                 text);
}

// Starts from __FILE__, so the path is relative if the compiler was given a relative one, and the
// tests then depend on the directory they are run from.
std::filesystem::path Fixture(const char* name) {
    return std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
}

std::string Label(const std::u16string& reg) {
    return harness::Narrow(reg);
}

class KeypanelLinkTest : public harness::PlatformTest {};

TEST_F(KeypanelLinkTest, ProductTypeDetection) {
    struct Case {
        std::u16string reg;
        ProductType productType;
        // Separate from the product type: a Screenset key with Slate 1 and no Buttons key gives
        // PRODUCT_SLATE and still 0 here.
        int detected;
    };
    // With the system manager, Type 4 is a slate and 2 a convertible; other numbers, no value, or
    // a value that is not a DWORD (a string, or hex(b), a 64-bit number) end as a note. Without it
    // both other keys are needed for detection: RotateBtnIndex 255 makes a note even when Slate is
    // 1, otherwise Slate 1 makes a slate, and the rest are convertibles. A missing RotateBtnIndex
    // does not count as 255, so DockBtnIndex alone gives a convertible.
    const Case cases[] = {
        // The system manager's word decides.
        {Pxm(kInstalled + Dword(u"Type", 4)), PRODUCT_SLATE, 1},
        {Pxm(kInstalled + Dword(u"Type", 2)), PRODUCT_CONVERTIBLE, 1},
        {Pxm(kInstalled + Dword(u"Type", 3)), PRODUCT_NOTE, 1},
        {Pxm(kInstalled + Dword(u"Type", 0)), PRODUCT_NOTE, 1},
        {Pxm(kInstalled), PRODUCT_NOTE, 1},
        {Pxm(kInstalled + uR"("Type"="4")"), PRODUCT_NOTE, 1},
        {Pxm(kInstalled + uR"("Type"=hex(b):04,00,00,00,00,00,00,00)"), PRODUCT_NOTE, 1},
        {Pxm(kInstalled + Dword(u"Type", 4)) + Screenset(Dword(u"Slate", 0)) +
             Buttons(Dword(u"RotateBtnIndex", 255)),
         PRODUCT_SLATE, 1},
        // A system manager without its folder is not installed: the other products decide.
        {Pxm(uR"("InstallDir"="")"
             u"\n" +
             Dword(u"Type", 2)) +
             Screenset(Dword(u"Slate", 1)) + Buttons(Dword(u"RotateBtnIndex", 2)),
         PRODUCT_SLATE, 1},
        // Without the system manager: display controls and the button driver.
        {u"", PRODUCT_UNKNOWN, 0},
        {Buttons(Dword(u"RotateBtnIndex", 2)), PRODUCT_UNKNOWN, 0},
        {Screenset(), PRODUCT_UNKNOWN, 0},
        {Screenset(Dword(u"Slate", 1)), PRODUCT_SLATE, 0},
        {Screenset() + Buttons(Dword(u"RotateBtnIndex", 2)), PRODUCT_CONVERTIBLE, 1},
        {Screenset() + Buttons(Dword(u"RotateBtnIndex", 255)), PRODUCT_NOTE, 1},
        {Screenset() + Buttons(Dword(u"DockBtnIndex", 3)), PRODUCT_CONVERTIBLE, 1},
        {Screenset(Dword(u"Slate", 1)) + Buttons(Dword(u"RotateBtnIndex", 3)), PRODUCT_SLATE, 1},
        {Screenset(Dword(u"Slate", 1)) + Buttons(Dword(u"RotateBtnIndex", 255)), PRODUCT_NOTE, 1},
        {Screenset(Dword(u"Slate", 2)) + Buttons(Dword(u"RotateBtnIndex", 3)), PRODUCT_CONVERTIBLE,
         1},
    };
    for (const Case& c : cases) {
        sim::Machine machine;
        SCOPED_TRACE(Label(c.reg));
        Load(c.reg);
        CKeypanelLink link;
        EXPECT_EQ(link.GetProductType(), c.productType) << Label(c.reg);
        EXPECT_EQ(link.IsDetected(), c.detected) << Label(c.reg);
        // Detection by itself reads no switch: both states stay unknown until an update is called.
        EXPECT_EQ(link.GetDockState(), DOCK_UNKNOWN);
        EXPECT_EQ(link.GetTabletState(), TABLET_UNKNOWN);
    }
}

TEST_F(KeypanelLinkTest, DockState) {
    // RotateBtnIndex 2 with the Screenset key makes a detected convertible, so the result depends
    // on the dock values alone. The first argument goes into the Buttons key itself, the second
    // adds whole sections after it.
    auto withDock = [](std::u16string buttonsValues, std::u16string rest) {
        return Screenset() + Buttons(Dword(u"RotateBtnIndex", 2) + buttonsValues) + rest;
    };
    struct Case {
        std::u16string reg;
        DockState dockState;
    };
    // With states 7 and 8, a report of 7 is docked, 8 undocked and 9 unknown. State1 is matched
    // first, so 3, 3, 3 is docked. A subkey without values gives 0, 0, 0 and is docked for the
    // same reason, whereas a missing subkey is unknown.
    const Case cases[] = {
        {withDock(Dword(u"DockBtnIndex", 5), Button(5, Switch(7, 7, 8))), DOCK_DOCKED},
        {withDock(Dword(u"DockBtnIndex", 5), Button(5, Switch(8, 7, 8))), DOCK_UNDOCKED},
        {withDock(Dword(u"DockBtnIndex", 5), Button(5, Switch(9, 7, 8))), DOCK_UNKNOWN},
        {withDock(Dword(u"DockBtnIndex", 5), Button(5, Switch(3, 3, 3))), DOCK_DOCKED},
        {withDock(Dword(u"DockBtnIndex", 5), Button(5, u"")), DOCK_DOCKED}, // all read as 0
        {withDock(Dword(u"DockBtnIndex", 5), Button(6, Switch(7, 7, 8))), DOCK_UNKNOWN},
        {withDock(Dword(u"DockBtnIndex", 12), Button(12, Switch(8, 7, 8))), DOCK_UNDOCKED},
        // No dock switch, even when a subkey of that number is there.
        {withDock(Dword(u"DockBtnIndex", 255), Button(255, Switch(7, 7, 8))), DOCK_UNKNOWN},
        // An absent number reads as 0: the subkey of button 0.
        {withDock(u"", Button(0, Switch(8, 7, 8))), DOCK_UNDOCKED},
        // A note with the system manager: its DockState.
        {Pxm(kInstalled + Dword(u"Type", 3) + Dword(u"DockState", 1)), DOCK_DOCKED},
        {Pxm(kInstalled + Dword(u"Type", 3) + Dword(u"DockState", 0)), DOCK_UNDOCKED},
        {Pxm(kInstalled + Dword(u"Type", 3) + Dword(u"DockState", 2)), DOCK_UNDOCKED},
        {Pxm(kInstalled + Dword(u"Type", 3)), DOCK_UNDOCKED},
        {Pxm(kInstalled + Dword(u"Type", 3) + uR"("DockState"="1")"), DOCK_UNDOCKED},
        // Every other machine asks the dock switch, whatever the system manager says.
        {Pxm(kInstalled + Dword(u"Type", 4) + Dword(u"DockState", 1)) +
             Buttons(Dword(u"DockBtnIndex", 5)) + Button(5, Switch(8, 7, 8)),
         DOCK_UNDOCKED},
        {Pxm(kInstalled + Dword(u"Type", 4) + Dword(u"DockState", 1)), DOCK_UNKNOWN},
        // A note without the system manager has the dock switch too.
        {Screenset() + Buttons(Dword(u"RotateBtnIndex", 255) + Dword(u"DockBtnIndex", 1)) +
             Button(1, Switch(7, 7, 8)),
         DOCK_DOCKED},
        // Not detected: nothing is read.
        {Screenset(Dword(u"Slate", 1)), DOCK_UNKNOWN},
    };
    for (const Case& c : cases) {
        sim::Machine machine;
        Load(c.reg);
        CKeypanelLink link;
        EXPECT_EQ(link.UpdateDockState(), c.dockState) << Label(c.reg);
        // The update must also store what it returned.
        EXPECT_EQ(link.GetDockState(), c.dockState) << Label(c.reg);
    }
}

TEST_F(KeypanelLinkTest, TabletState) {
    // Slate or convertible, docked or not, with the tablet-mode switch as button 2 and the
    // dock switch as button 5.
    auto machine = [](const std::u16string& product, std::u16string dock,
                      std::u16string tabletSwitch) {
        // The product text comes first and may be empty, as in the note case, where the system
        // manager's section stands in front of the whole.
        return product + Buttons(Dword(u"RotateBtnIndex", 2) + Dword(u"DockBtnIndex", 5)) +
               Button(5, dock) + Button(2, tabletSwitch);
    };
    const std::u16string convertible = Screenset();
    const std::u16string slate = Screenset(Dword(u"Slate", 1));
    // The three dock texts share the states 1 and 0: a report of 0 matches the second (undocked),
    // 1 the first (docked), and 2 neither (unknown).
    const std::u16string undocked = Switch(0, 1, 0);
    const std::u16string docked = Switch(1, 1, 0);
    const std::u16string dockUnknown = Switch(2, 1, 0);
    struct Case {
        std::u16string reg;
        int varexMode;
        TabletState tabletState;
    };
    // The switch is on unless the report equals the "off" state. A report of 5 with states 1 and 0
    // differs from both, so it is on in either mode, where a dock switch would be unknown. Without
    // values the report 0 equals the second state 0, which is off.
    const Case cases[] = {
        // The switch: varexMode 0 counts the second state as off, varexMode 1 the first.
        {machine(convertible, undocked, Switch(1, 1, 0)), 0, TABLET_ON},
        {machine(convertible, undocked, Switch(1, 1, 0)), 1, TABLET_OFF},
        {machine(convertible, undocked, Switch(0, 1, 0)), 0, TABLET_OFF},
        {machine(convertible, undocked, Switch(0, 1, 0)), 1, TABLET_ON},
        {machine(convertible, docked, Switch(5, 1, 0)), 0, TABLET_ON},
        {machine(convertible, docked, Switch(5, 1, 0)), 1, TABLET_ON},
        {machine(convertible, docked, u""), 0, TABLET_OFF},
        // A slate out of its cradle is never in tablet mode; in the cradle, or when the
        // cradle cannot be told, the switch is read.
        {machine(slate, undocked, Switch(1, 1, 0)), 0, TABLET_OFF},
        {machine(slate, docked, Switch(1, 1, 0)), 0, TABLET_ON},
        {machine(slate, dockUnknown, Switch(1, 1, 0)), 0, TABLET_ON},
        // A note has no tablet mode.
        {Pxm(kInstalled + Dword(u"Type", 3)) + machine(u"", docked, Switch(1, 1, 0)), 0,
         TABLET_OFF},
        // The switch's subkey is missing.
        {Screenset() + Buttons(Dword(u"RotateBtnIndex", 2)), 0, TABLET_OFF},
    };
    for (const Case& c : cases) {
        sim::Machine sim;
        Load(c.reg);
        CKeypanelLink link;
        // No dock update comes before this call, yet the slate cases depend on the cradle:
        // UpdateTabletState has to read the dock switch itself.
        EXPECT_EQ(link.UpdateTabletState(c.varexMode), c.tabletState)
            << Label(c.reg) << " varexMode " << c.varexMode;
        EXPECT_EQ(link.GetTabletState(), c.tabletState);
    }
}

TEST_F(KeypanelLinkTest, UndetectedSlateReadsNothingLaterEither) {
    Load(Screenset(Dword(u"Slate", 1)));
    CKeypanelLink link;
    ASSERT_EQ(link.GetProductType(), PRODUCT_SLATE);
    ASSERT_EQ(link.IsDetected(), 0);
    // The button driver's data arriving later changes nothing: detection happened once.
    Load(Buttons(Dword(u"RotateBtnIndex", 2) + Dword(u"DockBtnIndex", 5)) +
         Button(5, Switch(1, 1, 0)) + Button(2, Switch(1, 1, 0)));
    // If the new data were read, both reports of 1 would match the first state, giving docked and,
    // in mode 0, tablet mode. Off and unknown therefore show that the switches were left alone.
    EXPECT_EQ(link.UpdateTabletState(0), TABLET_OFF);
    EXPECT_EQ(link.GetDockState(), DOCK_UNKNOWN);
}

TEST_F(KeypanelLinkTest, EveryUpdateReadsTheSwitchesAfresh) {
    sim::Registry& registry = sim::Machine::Current().registry;
    registry.LoadRegFile(Fixture("convertible-dock-rotate.reg"));
    CKeypanelLink link;
    // In this fixture button 3 is the tablet-mode switch and button 4 the dock switch.
    const std::u16string rotate = std::u16string(kButtons) + u"\\3";
    const std::u16string dock = std::u16string(kButtons) + u"\\4";
    ASSERT_EQ(link.UpdateTabletState(0), TABLET_ON);
    // No UpdateDockState was called: the tablet update has refreshed the dock state as well.
    ASSERT_EQ(link.GetDockState(), DOCK_DOCKED);

    registry.SetDword(HKEY_LOCAL_MACHINE, rotate, u"SwitchReportState", 0);
    EXPECT_EQ(link.UpdateTabletState(0), TABLET_OFF);
    registry.SetDword(HKEY_LOCAL_MACHINE, dock, u"SwitchReportState", 0);
    EXPECT_EQ(link.UpdateDockState(), DOCK_UNDOCKED);
    // Losing the tablet-mode subkey must not keep the same call from refreshing the dock state,
    // which is set back to docked on the next line.
    registry.DeleteKey(HKEY_LOCAL_MACHINE, rotate);
    registry.SetDword(HKEY_LOCAL_MACHINE, dock, u"SwitchReportState", 1);
    EXPECT_EQ(link.UpdateTabletState(0), TABLET_OFF);
    EXPECT_EQ(link.GetDockState(), DOCK_DOCKED);

    // The product type is decided once.
    registry.SetDword(HKEY_LOCAL_MACHINE, kScreenset, u"Slate", 1);
    // Slate 1 beside the Buttons key would make a new link a slate; the update gives this one the
    // chance to notice, and it must stay a convertible.
    link.UpdateTabletState(0);
    EXPECT_EQ(link.GetProductType(), PRODUCT_CONVERTIBLE);
}

TEST_F(KeypanelLinkTest, TypicalMachines) {
    struct Case {
        const char* fixture;
        ProductType productType;
        DockState dockState;
        TabletState tabletState; // varexMode 0
    };
    const Case cases[] = {
        {"slate-system-manager.reg", PRODUCT_SLATE, DOCK_UNDOCKED, TABLET_OFF},
        {"convertible-dock-rotate.reg", PRODUCT_CONVERTIBLE, DOCK_DOCKED, TABLET_ON},
        {"note-system-manager.reg", PRODUCT_NOTE, DOCK_DOCKED, TABLET_OFF},
    };
    for (const Case& c : cases) {
        sim::Machine machine;
        machine.registry.LoadRegFile(Fixture(c.fixture));
        // Keys the maker's software keeps for itself: reading must not ask for more.
        for (const char16_t* key : {kPxm, kScreenset, kButtons}) {
            // Not every fixture needs to have all three keys, so access is denied only on those
            // that exist.
            if (machine.registry.KeyExists(HKEY_LOCAL_MACHINE, key)) {
                // Windows refuses an open request as a whole if one of the requested rights is
                // denied. Code that opened these keys with write access would read nothing, and
                // the expectations below would fail.
                machine.registry.DenyAccess(HKEY_LOCAL_MACHINE, key,
                                            win::KEY_SET_VALUE | win::KEY_CREATE_SUB_KEY);
            }
        }
        CKeypanelLink link;
        EXPECT_EQ(link.IsDetected(), 1) << c.fixture;
        EXPECT_EQ(link.GetProductType(), c.productType) << c.fixture;
        EXPECT_EQ(link.UpdateTabletState(0), c.tabletState) << c.fixture;
        // Reads what the tablet update stored, so the order of these two checks matters.
        EXPECT_EQ(link.GetDockState(), c.dockState) << c.fixture;
        // Checked while the link is still alive: it may not keep a key open between calls.
        EXPECT_EQ(machine.registry.OpenHandleCount(), 0u) << c.fixture;
    }
}

// The profile table: only DOCK_DOCKED counts as docked and only TABLET_ON as tablet mode, so a
// state that could not be read takes the undocked, note-position row.
TEST(KeypanelProfiles, ProfileOfProductTypeAndStates) {
    // The order of these two arrays gives the meaning of the grid's rows and columns; a change
    // here must be made in every grid too.
    constexpr DockState kDocks[] = {DOCK_UNDOCKED, DOCK_DOCKED, DOCK_UNKNOWN};
    constexpr TabletState kTablets[] = {TABLET_OFF, TABLET_ON, TABLET_UNKNOWN};
    struct Grid {
        ProductType productType;
        // First index dock, second tablet. For a slate, [1][1] is docked with tablet mode on, the
        // portrait profile; [1][2], docked with the tablet state unknown, is landscape.
        PcProfile byDockThenTablet[3][3];
    };
    const Grid grids[] = {
        {PRODUCT_SLATE,
         {{PROFILE_SLATE_UNDOCKED, PROFILE_SLATE_UNDOCKED, PROFILE_SLATE_UNDOCKED},
          {PROFILE_SLATE_DOCKED_LANDSCAPE, PROFILE_SLATE_DOCKED_PORTRAIT,
           PROFILE_SLATE_DOCKED_LANDSCAPE},
          {PROFILE_SLATE_UNDOCKED, PROFILE_SLATE_UNDOCKED, PROFILE_SLATE_UNDOCKED}}},
        {PRODUCT_NOTE,
         {{PROFILE_NOTE_UNDOCKED, PROFILE_NOTE_UNDOCKED, PROFILE_NOTE_UNDOCKED},
          {PROFILE_NOTE_DOCKED, PROFILE_NOTE_DOCKED, PROFILE_NOTE_DOCKED},
          {PROFILE_NOTE_UNDOCKED, PROFILE_NOTE_UNDOCKED, PROFILE_NOTE_UNDOCKED}}},
        {PRODUCT_CONVERTIBLE,
         {{PROFILE_CONVERTIBLE_UNDOCKED_NOTE, PROFILE_CONVERTIBLE_UNDOCKED_TABLET,
           PROFILE_CONVERTIBLE_UNDOCKED_NOTE},
          {PROFILE_CONVERTIBLE_DOCKED_NOTE, PROFILE_CONVERTIBLE_DOCKED_TABLET,
           PROFILE_CONVERTIBLE_DOCKED_NOTE},
          {PROFILE_CONVERTIBLE_UNDOCKED_NOTE, PROFILE_CONVERTIBLE_UNDOCKED_TABLET,
           PROFILE_CONVERTIBLE_UNDOCKED_NOTE}}},
        {PRODUCT_UNKNOWN,
         {{PROFILE_UNKNOWN, PROFILE_UNKNOWN, PROFILE_UNKNOWN},
          {PROFILE_UNKNOWN, PROFILE_UNKNOWN, PROFILE_UNKNOWN},
          {PROFILE_UNKNOWN, PROFILE_UNKNOWN, PROFILE_UNKNOWN}}},
    };
    for (const Grid& grid : grids) {
        for (int d = 0; d < 3; ++d) {
            for (int t = 0; t < 3; ++t) {
                EXPECT_EQ(CKeypanelLink::ProfileFor(grid.productType, kDocks[d], kTablets[t]),
                          grid.byDockThenTablet[d][t])
                    << "product " << grid.productType << ", dock " << kDocks[d] << ", tablet "
                    << kTablets[t];
            }
        }
    }
    // A product type outside the four in the table gives the unknown profile, even with both
    // states known.
    EXPECT_EQ(CKeypanelLink::ProfileFor(static_cast<ProductType>(7), DOCK_DOCKED, TABLET_ON),
              PROFILE_UNKNOWN);
}

// The profile follows the switches from one call to the next and is recorded in the link.
TEST_F(KeypanelLinkTest, ProfileReadsTheSwitchesAndIsRecorded) {
    sim::Registry& registry = sim::Machine::Current().registry;
    registry.LoadRegFile(Fixture("convertible-dock-rotate.reg"));
    CKeypanelLink link;
    // Before the first GetPcProfile call there is no profile to report.
    EXPECT_EQ(link.GetLastPcProfile(), PROFILE_UNKNOWN);
    const std::u16string rotate = std::u16string(kButtons) + u"\\3";
    const std::u16string dock = std::u16string(kButtons) + u"\\4";
    struct Step {
        win::DWORD rotateReport;
        win::DWORD dockReport;
        int varexMode;
        PcProfile profile;
    };
    // One link goes through all steps, so a state kept from the step before would show. A rotate
    // report of 1 is tablet mode in mode 0 but equals the "off" state in mode 1; a report of 0 is
    // the reverse.
    const Step steps[] = {
        {1, 1, 0, PROFILE_CONVERTIBLE_DOCKED_TABLET},
        {0, 1, 0, PROFILE_CONVERTIBLE_DOCKED_NOTE},
        {0, 0, 0, PROFILE_CONVERTIBLE_UNDOCKED_NOTE},
        {1, 0, 0, PROFILE_CONVERTIBLE_UNDOCKED_TABLET},
        {1, 0, 1, PROFILE_CONVERTIBLE_UNDOCKED_NOTE}, // VarexMode: the first state is "off"
        {0, 0, 1, PROFILE_CONVERTIBLE_UNDOCKED_TABLET},
    };
    for (const Step& s : steps) {
        registry.SetDword(HKEY_LOCAL_MACHINE, rotate, u"SwitchReportState", s.rotateReport);
        registry.SetDword(HKEY_LOCAL_MACHINE, dock, u"SwitchReportState", s.dockReport);
        // No separate update is called: GetPcProfile must read both switches itself.
        EXPECT_EQ(link.GetPcProfile(s.varexMode), s.profile) << s.rotateReport << s.dockReport;
        EXPECT_EQ(link.GetLastPcProfile(), s.profile);
    }

    // This machine becomes the current one, so the link made below reads the slate's registry and
    // not the convertible's.
    sim::Machine slate;
    slate.registry.LoadRegFile(Fixture("slate-system-manager.reg"));
    CKeypanelLink slateLink;
    EXPECT_EQ(slateLink.GetPcProfile(0), PROFILE_SLATE_UNDOCKED);
    // Only the dock switch changes, yet the profile becomes portrait, which needs tablet mode: the
    // fixture's tablet-mode switch was already on, and being out of the cradle had hidden it.
    slate.registry.SetDword(HKEY_LOCAL_MACHINE, std::u16string(kButtons) + u"\\5",
                            u"SwitchReportState", 0x11);
    EXPECT_EQ(slateLink.GetPcProfile(0), PROFILE_SLATE_DOCKED_PORTRAIT);
}

} // namespace
