// The presentation side of the scene commands with arguments of any kind: the input after its
// first byte is run as a script (bounded) by the script engine and the scene composer together,
// with transitions, effects and weather running their frames, so every layer, part, colour,
// transition and weather operation meets the arguments a damaged script can give.
#include <cstddef>
#include <cstdint>
#include <span>

#include "scene_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    SceneRig rig;
    if (rig.data.LoadScriptFromMemory("main.txt", std::span(data + 1, size - 1)) != 1) return 0;
    rig.Play(int(rig.data.Script().StatementCount()) * 2 + 16);
    return 0;
}
