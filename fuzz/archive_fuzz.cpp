// Fuzzes the archive reader: the input is written as an archive file (plain index, since a key
// only permutes bytes), opened, and every entry the index offers is read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/archive.h"
#include "fuzz_file.h"
#include "platform/message_box.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        return "/tmp/tessaroy_archive_fuzz_" + std::to_string(::getpid()) + ".arc";
    }();
    if (!WriteFuzzFile(path, data, size)) return 0;
    CArchive arc;
    arc.SetKey("");
    if (arc.Open(path)) {
        for (const CArchive::Entry& e : arc.Entries()) {
            uint32_t decoded = 0;
            if (arc.GetSize(e.name, &decoded)) arc.ReadAll(e.name);
        }
    }
    std::remove(path.c_str());
    return 0;
}
