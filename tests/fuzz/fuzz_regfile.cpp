// The simulated registry's .reg loader over any file (UTF-16LE with byte-order mark, or UTF-8),
// and its writer: what loads is written out, read back, and must write out the same again.
// A malformed file must end in RegFileError, never in another exception or a crash.
#include "platform/sim/registry.h"
#include "setup.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vt::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "fuzz.reg";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    sim::Registry registry;
    try {
        registry.LoadRegFile(file);
    } catch (const sim::RegFileError&) {
        return 0;
    }
    const std::u16string written = registry.ToRegText();
    sim::Registry again;
    try {
        again.LoadRegText(written, "written out");
    } catch (const sim::RegFileError&) {
        std::abort(); // the writer wrote what its own loader refuses
    }
    if (again.ToRegText() != written) {
        std::abort(); // read back, the registry is not what was written
    }
    return 0;
}
