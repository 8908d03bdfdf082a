// Feeds arbitrary bytes to the installation file reader as a file on disk: it either gives an
// installation whose paths are all set, or refuses with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "platform/installation.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzFilePath("installation", ".ini");
    if (!WriteFuzzFile(path, data, size)) return 0;
    std::string why;
    std::optional<Installation> found = ReadInstallation(path, &why);
    if (found) {
        if (found->installPath.empty() || found->installPath.back() != '\\') __builtin_trap();
        for (const std::string* p : {&found->pictArc, &found->scriptArc, &found->bgmArc,
                                     &found->seArc})
            if (p->empty()) __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();
    }
    ::unlink(path.c_str());
    return 0;
}
