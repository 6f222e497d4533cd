// CKeypanelLink: what kind of machine this is (slate, note or convertible) and how it is used
// (docked or not, tablet-mode switch on or off), from the registry data that the platform
// maker's system manager ("PXM"), display-controls product ("Screenset") and tablet button
// driver ("Kvkeydrv") keep.
//
// The product type is decided once, while the object is constructed; the dock and switch
// states are read afresh at every update, so a change shows at the next observing period.
// Every key is opened for reading and closed again before the operation returns.
#pragma once

#include "devices/DeviceTypes.h"
#include "platform/types.h"

class CKeypanelLink {
public:
    CKeypanelLink();
    CKeypanelLink(const CKeypanelLink&) = delete;
    CKeypanelLink& operator=(const CKeypanelLink&) = delete;
    virtual ~CKeypanelLink();

    // The keys under HKEY_LOCAL_MACHINE that the dock and tablet-mode states are read from
    // at every profile (the product type is found once, at start).
    static constexpr const win::WCHAR* kSystemManagerKey = u"Software\\Korvane\\PXM";
    static constexpr const win::WCHAR* kButtonsKey =
        u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons";

    // 1 when the platform data was found; sets the product type. Run by the constructor.
    int DetectProductType();
    // 1 when the system manager's key opens and names its installation folder.
    int IsSystemManagerInstalled();
    // 0 when the system manager's key cannot be opened, else 1 with the product type set.
    int ReadSystemManagerType();
    DockState UpdateDockState();
    // Refreshes the dock state first. varexMode 1 takes the switch's first state as "off".
    TabletState UpdateTabletState(int varexMode);
    // Refreshes the dock and switch states, then gives and records the machine's profile.
    PcProfile GetPcProfile(int varexMode);
    // Docked and tablet mean DOCK_DOCKED and TABLET_ON; an unreadable state counts as neither.
    static PcProfile ProfileFor(ProductType productType, DockState dockState,
                                TabletState tabletState);

    int IsDetected() const { return detected; }
    ProductType GetProductType() const { return productType; }
    DockState GetDockState() const { return dockState; }
    TabletState GetTabletState() const { return tabletState; }
    PcProfile GetLastPcProfile() const { return pcProfile; }

private:
    int detected = 0;
    ProductType productType = PRODUCT_UNKNOWN;
    DockState dockState = DOCK_UNKNOWN;
    TabletState tabletState = TABLET_UNKNOWN;
    PcProfile pcProfile = PROFILE_UNKNOWN; // the profile of the last GetPcProfile
};
