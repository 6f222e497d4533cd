/*
 * Plays the image and module calls of Windows for a simulated machine. The win functions at the
 * end pass their arguments to the Resources object of the current machine, where Load picks an
 * image by instance, identifier and type, chooses a size, and either hands back the handle of a
 * matching shared image or makes a new one. Successes and failures alike end up in the loads log.
 * Destroying an image marks its entry and keeps it, so it can still be looked up afterwards.
 */
#include "platform/sim/resources.h"

#include "platform/errors.h"
#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

#include <cstdlib>

namespace sim {

namespace {
constexpr win::DWORD ERROR_INVALID_CURSOR_HANDLE = 1402;
constexpr int kSystemIconSize = 32; // SM_CXICON at 96 dpi
} // namespace

// The identifiers and sizes of res/orientix.rc.
Resources::Resources()
    : executableIcons{{107, {16, 20, 24, 32, 48}},
                      {108, {16, 20, 24, 32}},
                      {129, {16, 20, 24, 32}},
                      {130, {16, 20, 24, 32}},
                      {131, {16, 20, 24, 32}}} {}

// Destroyed images are found too. The pointer leads into images_ and holds until a later Load adds
// an image.
const Image* Resources::Get(win::HANDLE handle) const {
    for (const Image& image : images_) {
        if (image.handle == handle) {
            return &image;
        }
    }
    return nullptr;
}

std::size_t Resources::LiveImages() const {
    std::size_t n = 0;
    for (const Image& image : images_) {
        n += !image.shared && !image.destroyed ? 1 : 0;
    }
    return n;
}

win::HANDLE Resources::Record(win::HANDLE handle, const ImageLoad& load) {
    loads.push_back(load);
    loads.back().handle = handle;
    return handle;
}

win::HANDLE Resources::Load(win::HINSTANCE instance, const char16_t* name, win::UINT type, int cx,
                            int cy, win::UINT flags) {
    ImageLoad load;
    load.instance = instance;
    // A resource name below 0x10000 is an identifier in pointer form. A real string leaves 0 here,
    // which matches no image below, so loads by name fail.
    load.id = win::IS_INTRESOURCE(name)
                  ? static_cast<win::WORD>(reinterpret_cast<win::ULONG_PTR>(name))
                  : 0;
    load.type = type;
    load.cx = cx;
    load.cy = cy;
    load.flags = flags;
    bool shared = (flags & win::LR_SHARED) != 0;

    Image image;
    image.type = type;
    image.instance = instance;
    image.id = load.id;
    if (instance == nullptr) {
        // The system's own images: the application icon and the arrow cursor.
        bool known = (type == win::IMAGE_ICON && load.id == win::IDI_APPLICATION_ID) ||
                     (type == win::IMAGE_CURSOR && load.id == win::IDC_ARROW_ID);
        if (!known) {
            win::SetLastError(win::ERROR_RESOURCE_TYPE_NOT_FOUND);
            return Record(nullptr, load);
        }
        image.size = cx != 0 ? cx : kSystemIconSize;
        image.shared = true;
    } else if (instance == kExecutableInstance) {
        auto icon = executableIcons.find(load.id);
        if (type != win::IMAGE_ICON) {
            win::SetLastError(win::ERROR_RESOURCE_TYPE_NOT_FOUND);
            return Record(nullptr, load);
        }
        if (load.id == 0 || icon == executableIcons.end() || icon->second.empty()) {
            // What Wine answers for an icon that is not there (the type, not the name).
            win::SetLastError(win::ERROR_RESOURCE_TYPE_NOT_FOUND);
            return Record(nullptr, load);
        }
        // Looked up after the existence check, so an entry for an identifier without an icon
        // changes nothing. An entry stays in force until it is taken out of the map.
        if (auto failing = failingLoads.find(load.id); failing != failingLoads.end()) {
            win::SetLastError(failing->second);
            return Record(nullptr, load);
        }
        // The image nearest in size to the one asked for; 0 asks for the first image, or
        // with LR_DEFAULTSIZE for the system's icon size.
        int wanted = cx != 0 ? cx : ((flags & win::LR_DEFAULTSIZE) != 0 ? kSystemIconSize : 0);
        image.size = icon->second.front();
        // The strict comparison keeps the earlier size on a tie: asked for 28 among 16, 20, 24 and
        // 32, the choice moves from 16 to 20 to 24, and 32, also 4 away, does not replace it. With
        // wanted at 0 the first size stays.
        for (int size : icon->second) {
            if (wanted != 0 && std::abs(size - wanted) < std::abs(image.size - wanted)) {
                image.size = size;
            }
        }
        image.shared = shared;
    } else {
        win::SetLastError(win::ERROR_RESOURCE_DATA_NOT_FOUND);
        return Record(nullptr, load);
    }

    if (image.shared) {
        // One handle per shared image, however often it is loaded.
        for (const Image& known : images_) {
            // The chosen size is compared, not the requested one: loads of icon 107 at 30 and at
            // 32 both choose 32 and share a handle.
            if (known.shared && known.instance == image.instance && known.id == image.id &&
                known.type == image.type && known.size == image.size) {
                return Record(known.handle, load);
            }
        }
    }
    image.handle = reinterpret_cast<win::HANDLE>(nextHandle_);
    nextHandle_ += 0x10;
    images_.push_back(image);
    return Record(image.handle, load);
}

// A shared image answers success but stays as it is. An unknown handle, or an unshared image
// destroyed before, fails with the cursor-handle error.
win::BOOL Resources::Destroy(win::HANDLE handle) {
    for (Image& image : images_) {
        if (image.handle == handle && !image.destroyed) {
            if (!image.shared) {
                image.destroyed = true;
            }
            return 1;
        }
    }
    win::SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return 0;
}

} // namespace sim

namespace win {

namespace {
sim::Resources& Res() {
    return sim::Machine::Current().resources;
}

constexpr int kIconSize = sim::kLargeIconSize; // LoadIconW loads at SM_CXICON

// Computed from the index, so repeated calls give the same handle without a table: index 5 gives
// 0x00900010 + 80 = 0x00900060.
HGDIOBJ StockObject(int index) {
    return reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(0x00900010u + index * 16));
}
} // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    sim::SystemCall call;
    if (moduleName == nullptr) {
        return sim::kExecutableInstance;
    }
    return sim::Machine::Current().modules.Handle(moduleName);
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    sim::SystemCall call;
    return Res().Load(instance, name, type, cx, cy, flags);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    sim::SystemCall call;
    return static_cast<HICON>(Res().Load(instance, name, IMAGE_ICON, kIconSize, 0, LR_SHARED));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    sim::SystemCall call;
    return static_cast<HCURSOR>(Res().Load(instance, name, IMAGE_CURSOR, 0, 0, LR_SHARED));
}

BOOL DestroyIcon(HICON icon) {
    sim::SystemCall call;
    return Res().Destroy(icon);
}

HGDIOBJ GetStockObject(int object) {
    sim::SystemCall call;
    if (object < 0 || object > 19) { // WHITE_BRUSH .. DC_PEN
        return nullptr;
    }
    return StockObject(object);
}

} // namespace win

namespace sim {

// The small size is read from the machine at each call and so follows a change of smallIconSize;
// the large one is fixed.
int ImageMetric(int index) {
    switch (index) {
    case win::SM_CXICON:
    case win::SM_CYICON:
        return kLargeIconSize;
    case win::SM_CXSMICON:
    case win::SM_CYSMICON:
        return Machine::Current().resources.smallIconSize;
    default:
        return 0;
    }
}

} // namespace sim
