// KVCompanion.dll: a library that the stand-in access library needs beside it, as a maker's
// library may bring one of its own. The variant of KVD71A9.dll built against it
// (KVD71A9_NEEDS_COMPANION) imports this function, so it loads only when the loader finds
// KVCompanion.dll; it is never a file of the system's search order.
#include <windows.h>

extern "C" __declspec(dllexport) DWORD KVCompanionVersion() {
    return 1;
}
