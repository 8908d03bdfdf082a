// The story runner with a script of any kind: the input is the first script of a story that the
// main game task plays for a few hundred frames, the player clicking and pressing its keys now
// and then, so every command's presentation, every wait, skip, auto and the hidden windows meet
// what a damaged script can ask. No crash, no hang: the frames are bounded, and so is the story.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "story_rig.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    // The first byte chooses the player's habits, the rest is the script.
    const uint8_t habits = data[0];
    StoryRig rig(std::vector<uint8_t>(data + 1, data + size));
    static const uint32_t keys[] = {VK_RETURN, VK_CONTROL, VK_SPACE, VK_DELETE, VK_UP, VK_DOWN};
    for (int32_t frame = 0; frame < 300 && !rig.ended; ++frame) {
        if (frame % (2 + (habits & 7)) == 0) rig.Click();
        if ((habits & 0x80) && frame % 37 == 0) rig.KeyUp(keys[(frame / 37 + habits) % 6]);
        rig.Frame();
    }
    return 0;
}
