// Feeds arbitrary bytes to the headless run's input file reader: either the scripted messages
// in frame order, or an error naming the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input_script.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto messages =
        ParseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!messages) {
        if (error.compare(0, 5, "line ") != 0) __builtin_trap();
        return 0;
    }
    for (size_t i = 1; i < messages->size(); ++i)
        if ((*messages)[i].frame < (*messages)[i - 1].frame) __builtin_trap();
    return 0;
}
