/*
 * Classifies the machine from registry values and reduces its dock and tablet-switch readings to
 * one profile. The constructor fixes the product type and whether detection succeeded, and both
 * dock and switch updates depend on that result. GetPcProfile drives the later path:
 * UpdateTabletState first calls UpdateDockState, then ProfileFor maps the three stored states to a
 * profile. Switch positions come from numbered subkeys, whose numbers are themselves looked up by
 * name in the Buttons key.
 */
#include "devices/CKeypanelLink.h"

#include "cclib/CcRegistry.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace {

constexpr const win::WCHAR* kScreensetKey = u"SOFTWARE\\Korvane\\Screenset";

// The button driver's marker for a button the machine does not have.
constexpr win::DWORD kNoButton = 255;

// Numbers that are absent or not a 4-byte REG_DWORD read as 0.
win::DWORD ReadNumber(const CcRegistry& key, const win::WCHAR* name) {
    return key.QueryDword(name, 0);
}

bool OpenForReading(CcRegistry& key, const win::WCHAR* path) {
    return key.Open(win::HKEY_LOCAL_MACHINE, path, win::KEY_READ);
}

// The Buttons key path followed by "\<number>".
void ButtonKeyPath(win::DWORD button, win::WCHAR (&path)[win::MAX_PATH]) {
    // Sixteen characters hold the backslash, the longest signed 32-bit number (11 characters) and
    // the terminator.
    win::WCHAR number[16];
    win::StringCchPrintfW(number, 16, u"\\%d", static_cast<int>(button));
    win::StringCchCopyW(path, win::MAX_PATH, CKeypanelLink::kButtonsKey);
    win::StringCchCatW(path, win::MAX_PATH, number);
}

// The number of the button that a value of the Buttons key names; false when the key is not
// there.
bool ReadButtonIndex(const win::WCHAR* name, win::DWORD& button) {
    CcRegistry buttons;
    if (!OpenForReading(buttons, CKeypanelLink::kButtonsKey)) {
        return false;
    }
    // A missing value still succeeds, with button 0; only a key that does not open gives false.
    button = ReadNumber(buttons, name);
    return true;
}

struct SwitchValues {
    win::DWORD report = 0;
    win::DWORD state1 = 0;
    win::DWORD state2 = 0;
};

// Fails only when the button's subkey does not open. Values missing from it read as 0, so an empty
// subkey gives three equal numbers.
bool ReadSwitch(win::DWORD button, SwitchValues& values) {
    win::WCHAR path[win::MAX_PATH];
    ButtonKeyPath(button, path);
    CcRegistry key;
    if (!OpenForReading(key, path)) {
        return false;
    }
    values.report = ReadNumber(key, u"SwitchReportState");
    values.state1 = ReadNumber(key, u"SwitchState1");
    values.state2 = ReadNumber(key, u"SwitchState2");
    return true;
}

} // namespace

CKeypanelLink::CKeypanelLink() {
    detected = DetectProductType();
}

CKeypanelLink::~CKeypanelLink() = default;

int CKeypanelLink::IsSystemManagerInstalled() {
    CcRegistry key;
    if (!OpenForReading(key, kSystemManagerKey)) {
        return 0;
    }
    return key.QueryString(u"InstallDir").GetLength() > 0 ? 1 : 0;
}

int CKeypanelLink::ReadSystemManagerType() {
    CcRegistry key;
    if (!OpenForReading(key, kSystemManagerKey)) {
        return 0;
    }
    // A missing Type reads as 0 and so falls to the default, a note.
    switch (ReadNumber(key, u"Type")) {
    case 2:
        productType = PRODUCT_CONVERTIBLE;
        break;
    case 4:
        productType = PRODUCT_SLATE;
        break;
    default:
        productType = PRODUCT_NOTE;
        break;
    }
    return 1;
}

int CKeypanelLink::DetectProductType() {
    productType = PRODUCT_UNKNOWN;
    // The system manager takes precedence: once it is installed, neither Screenset nor the Buttons
    // key has a say in the type.
    if (IsSystemManagerInstalled()) {
        return ReadSystemManagerType();
    }
    {
        // The inner scope closes the Screenset key before the Buttons key is opened.
        CcRegistry screenset;
        if (!OpenForReading(screenset, kScreensetKey)) {
            return 0;
        }
        if (ReadNumber(screenset, u"Slate") == 1) {
            productType = PRODUCT_SLATE;
        }
    }
    win::DWORD rotateButton = 0;
    if (!ReadButtonIndex(u"RotateBtnIndex", rotateButton)) {
        return 0;
    }
    if (rotateButton == kNoButton) {
        productType = PRODUCT_NOTE; // no tablet-mode switch, whatever Screenset says
    } else if (productType != PRODUCT_SLATE) {
        productType = PRODUCT_CONVERTIBLE;
    }
    return 1;
}

DockState CKeypanelLink::UpdateDockState() {
    dockState = DOCK_UNKNOWN;
    if (detected == 0) {
        return dockState;
    }
    // Only a note with the system manager takes this route, where a missing DockState reads as 0
    // and means undocked. Other machines use the dock button's switch.
    if (productType == PRODUCT_NOTE && IsSystemManagerInstalled()) {
        CcRegistry key;
        if (OpenForReading(key, kSystemManagerKey)) {
            dockState = ReadNumber(key, u"DockState") == 1 ? DOCK_DOCKED : DOCK_UNDOCKED;
        }
        return dockState;
    }
    win::DWORD dockButton = 0;
    if (!ReadButtonIndex(u"DockBtnIndex", dockButton) || dockButton == kNoButton) {
        return dockState;
    }
    SwitchValues values;
    if (!ReadSwitch(dockButton, values)) {
        return dockState;
    }
    // The first state is tested first, so it wins when both states are equal. With state1 = 1 and
    // state2 = 0, a report of 1 is docked, 0 is undocked and 2 stays unknown.
    if (values.report == values.state1) {
        dockState = DOCK_DOCKED;
    } else if (values.report == values.state2) {
        dockState = DOCK_UNDOCKED;
    }
    return dockState;
}

TabletState CKeypanelLink::UpdateTabletState(int varexMode) {
    tabletState = TABLET_OFF;
    UpdateDockState();
    // The dock state must already be fresh here. A slate whose dock state is unknown still goes on
    // to read the switch.
    if (detected == 0 || productType == PRODUCT_NOTE ||
        (productType == PRODUCT_SLATE && dockState == DOCK_UNDOCKED)) {
        return tabletState;
    }
    // 255 is not tested here: a subkey of that number, when absent, leaves the switch off.
    win::DWORD rotateButton = 0;
    if (!ReadButtonIndex(u"RotateBtnIndex", rotateButton)) {
        return tabletState;
    }
    SwitchValues values;
    if (!ReadSwitch(rotateButton, values)) {
        return tabletState;
    }
    // Any report other than the off value counts as on. With report 1, state1 0 and state2 1,
    // varexMode 0 compares against 1 and gives off, while varexMode 1 compares against 0 and gives
    // on.
    win::DWORD offState = varexMode != 0 ? values.state1 : values.state2;
    tabletState = values.report != offState ? TABLET_ON : TABLET_OFF;
    return tabletState;
}

PcProfile CKeypanelLink::ProfileFor(ProductType productType, DockState dockState,
                                    TabletState tabletState) {
    bool docked = dockState == DOCK_DOCKED;
    bool tablet = tabletState == TABLET_ON;
    switch (productType) {
    case PRODUCT_SLATE:
        // Away from a dock a slate has one profile, whatever the tablet state; an unknown dock
        // state lands here too.
        if (!docked) {
            return PROFILE_SLATE_UNDOCKED;
        }
        return tablet ? PROFILE_SLATE_DOCKED_PORTRAIT : PROFILE_SLATE_DOCKED_LANDSCAPE;
    case PRODUCT_NOTE:
        return docked ? PROFILE_NOTE_DOCKED : PROFILE_NOTE_UNDOCKED;
    case PRODUCT_CONVERTIBLE:
        if (docked) {
            return tablet ? PROFILE_CONVERTIBLE_DOCKED_TABLET : PROFILE_CONVERTIBLE_DOCKED_NOTE;
        }
        return tablet ? PROFILE_CONVERTIBLE_UNDOCKED_TABLET : PROFILE_CONVERTIBLE_UNDOCKED_NOTE;
    default:
        return PROFILE_UNKNOWN;
    }
}

PcProfile CKeypanelLink::GetPcProfile(int varexMode) {
    // This one call refreshes both dockState and tabletState, so the profile never mixes in a dock
    // state from an earlier call.
    UpdateTabletState(varexMode);
    pcProfile = ProfileFor(productType, dockState, tabletState);
    return pcProfile;
}
