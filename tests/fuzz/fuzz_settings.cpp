// The installation's texts and settings over any Language.ini and setting.ini: the language
// folder lookup, every setting the program reads (and keys the file itself names), the user's
// choices that fall back to the file, and every keyed text, on a fresh simulated machine.
//
// Input: two bytes of system default language (little-endian), then Language.ini, a line
// "%%", and setting.ini (written into both language folders). Without the line the whole rest
// is setting.ini and Language.ini is the shipped one.
#include "platform/sim/machine.h"
#include "setup.h"
#include "support/CLocalPath.h"
#include "support/CSettingMgr.h"
#include "support/CTextMgr.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The keys of the shipped setting.ini, section by section.
struct Keys {
    std::vector<std::u16string> defaults, system, daemon;
};

std::u16string Widen(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// The key names of "key=value" lines, per section; bytes are taken as Latin-1.
void CollectKeys(std::string_view text, Keys& keys, std::size_t limit) {
    std::vector<std::u16string>* into = nullptr;
    std::size_t taken = 0;
    while (!text.empty() && taken < limit) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() == '[') {
            std::string_view name = line.substr(1, line.find(']') - 1);
            into = name == "DefaultSetting" ? &keys.defaults
                   : name == "System"       ? &keys.system
                   : name == "Daemon"       ? &keys.daemon
                                            : nullptr;
        } else if (into != nullptr && line.find('=') != std::string_view::npos &&
                   line.find('=') > 0) {
            into->push_back(Widen(line.substr(0, line.find('='))));
            ++taken;
        }
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Keys& ShippedKeys() {
    static const Keys keys = [] {
        Keys k;
        CollectKeys(ReadAll(std::string(ORIENTIX_SOURCE_DIR) + "/data/English/setting.ini"), k,
                    1000);
        return k;
    }();
    return keys;
}

void Write(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    static const vt::TempFolder program;
    static const std::string shippedLanguageIni =
        ReadAll(std::string(ORIENTIX_SOURCE_DIR) + "/data/Language.ini");

    std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string_view languageIni = shippedLanguageIni;
    std::string_view settingIni = input;
    if (std::size_t cut = input.find("\n%%\n"); cut != std::string_view::npos) {
        languageIni = input.substr(0, cut);
        settingIni = input.substr(cut + 4);
    }
    Write(program.Path() / "Language.ini", languageIni);
    Write(program.Path() / "English" / "setting.ini", settingIni);
    Write(program.Path() / "German" / "setting.ini", settingIni);

    sim::Machine machine;
    machine.locale.systemDefaultLangID = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    machine.files.Mount(sim::FolderOf(machine.files.executablePath), program.Path());

    win::WCHAR path[260];
    int found = CLocalPath().GetLocalFilePath(path, u"setting.ini");
    Check(found == 0 ? path[0] == 0 : path[0] != 0);

    Keys keys = ShippedKeys();
    CollectKeys(settingIni, keys, 8);
    CSettingMgr settings;
    for (const std::u16string& key : keys.defaults) {
        settings.GetDefaultSetting(key.c_str());
    }
    for (const std::u16string& key : keys.system) {
        settings.GetSystemSetting(key.c_str());
    }
    Check(settings.GetPause() == 0 || settings.GetPause() == 1);
    Check(settings.GetAutoPause() == 0 || settings.GetAutoPause() == 1);
    Check(settings.GetBalloonPause() == 0 || settings.GetBalloonPause() == 1);

    CTextMgr texts(found != 0 ? path : u"", u"Daemon");
    for (const std::u16string& key : keys.daemon) {
        const win::WCHAR* text = texts.GetText(key.c_str());
        Check(text != nullptr);
        Check(std::u16string_view(text).size() < CTextMgr::kTextSize);
    }
    return 0;
}
