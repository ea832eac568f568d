// The settings-file parser and the engine configuration on hostile files:
// the input is a config.ini. The engine configuration reads it from a file
// in memory (a memfd named by its /proc path); the parser answers every
// lookup, and a key it sets reads back after the text is parsed again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "EngineConfig.h"
#include "IniFile.h"

namespace {
struct Shared {
    int fd = memfd_create("ini-fuzz", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string temp;
    Shared() {
        char folder[] = "/tmp/lumbrix-fuzz-ini-XXXXXX";
        if (mkdtemp(folder))
            temp = folder;
    }
    ~Shared() {
        std::error_code ec;
        if (!temp.empty())
            std::filesystem::remove_all(temp, ec);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Shared s;
    if (s.fd < 0 || s.temp.empty())
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    IniFile ini(text);
    for (const std::string& section : ini.SectionNames()) {
        for (const auto& [key, value] : ini.Section(section)) {
            (void)ini.GetInt(section, key, 7);
            (void)ini.GetString(section, key, "");
        }
    }
    ini.Set("LumbrixFuzz", "Key", "value one");
    ini.RemoveKey("MAILRUN_INTERFACE", "DCC_ARM0_ID");
    const IniFile again(ini.Text());
    if (again.GetString("lumbrixfuzz", "key", "") != "value one")
        __builtin_trap();
    ini.RemoveSection("LumbrixFuzz");

    if (ftruncate(s.fd, 0) != 0 || pwrite(s.fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    EngineConfig config(s.path, s.temp);
    (void)config.XonTimerInterval(false);
    (void)config.XonTimerInterval(true);
    return 0;
}
