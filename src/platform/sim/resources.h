// Images of the simulated machine: the executable's icon resources, the system's own icon and
// arrow cursor, and the stock objects. Each load is recorded with what it asked for, and a load
// can be made to fail.
#pragma once

#include "platform/resources.h"

#include <map>
#include <vector>

namespace sim {

// The executable's instance handle (its usual x64 image base).
inline const win::HINSTANCE kExecutableInstance =
    reinterpret_cast<win::HINSTANCE>(static_cast<win::ULONG_PTR>(0x140000000ull));

struct Image {
    win::HANDLE handle = nullptr;
    win::UINT type = 0;
    win::HINSTANCE instance = nullptr; // null: one of the system's own
    win::WORD id = 0;
    int size = 0;       // the square image chosen from the resource
    bool shared = true; // loaded shared (LoadIconW, LR_SHARED): not to be destroyed
    bool destroyed = false;
};

struct ImageLoad {
    win::HINSTANCE instance = nullptr;
    win::WORD id = 0; // 0 for a load by name
    win::UINT type = 0;
    int cx = 0;
    int cy = 0;
    win::UINT flags = 0;
    win::HANDLE handle = nullptr; // null when it failed
};

class Resources {
public:
    // The executable's icons as its resource script builds them: the program icon 107 with
    // 16, 20, 24, 32 and 48 pixel images, and the tray images 108, 129 and their paused
    // forms 130 and 131 with 16, 20, 24 and 32.
    Resources();

    // The shell's small-icon size (SM_CXSMICON, SM_CYSMICON), which follows the machine's dpi:
    // 16 at 96 dpi, 20 at 120, 24 at 144, 32 at 192.
    int smallIconSize = 16;

    // Icon resources of the executable by identifier, each with the sizes of its images.
    std::map<win::WORD, std::vector<int>> executableIcons;
    // Every load of this identifier from the executable fails with this last-error code.
    std::map<win::WORD, win::DWORD> failingLoads;

    std::vector<ImageLoad> loads; // LoadImageW, LoadIconW and LoadCursorW, in order
    const Image* Get(win::HANDLE handle) const;
    std::size_t LiveImages() const; // loaded unshared and not destroyed

    // The seam's operations.
    win::HANDLE Load(win::HINSTANCE instance, const char16_t* name, win::UINT type, int cx, int cy,
                     win::UINT flags);
    win::BOOL Destroy(win::HANDLE handle);

private:
    win::HANDLE Record(win::HANDLE handle, const ImageLoad& load);
    std::vector<Image> images_;
    std::uintptr_t nextHandle_ = 0x50010;
};

// SM_CXICON's size, at which LoadIconW loads.
inline constexpr int kLargeIconSize = 32;
// GetSystemMetrics for the images' sizes: SM_CX/CYICON and the shell's small icons.
int ImageMetric(int index);

} // namespace sim
