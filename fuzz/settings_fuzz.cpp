// Feeds arbitrary bytes to the start-up settings file ("setting.ini"): parsed, written out and
// parsed again, which must give the same keys and values; and read from a file on disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/setting_file.h"
#include "fuzz_file.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzFilePath("settings", ".ini");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CSettingFile parsed;
    parsed.Parse(text);
    CSettingFile again;
    again.Parse(parsed.Serialize());
    if (again.Values() != parsed.Values()) __builtin_trap();

    if (!WriteFuzzFile(path, data, size)) return 0;
    CSettingFile file;
    if (file.Load(path) != 1 || file.Values() != parsed.Values()) __builtin_trap();
    file.Get("key");
    ::unlink(path.c_str());
    return 0;
}
