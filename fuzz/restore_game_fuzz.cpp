// A loaded game taken up by the main game task, as a load from the story's menu does: the story
// record of a played scene (characters, a colour layer, the three weather kinds with a mask,
// music, an effect and a voice on their channels, and, in the second record, a text choice
// open) is patched by the input, stored as a save file and read back, made current
// (RestoreState), and the running story restarts from it (ContinueLoaded): the scene rebuilt
// from its layer records, the windows, the open choice, the weather effects and the sound
// channels restarted from their records. Then the story runs on for a while, clicked now and
// then. The input: a byte choosing the record, then patches [offset u32 little-endian,
// length u8, bytes] over the record's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "persist/save_file.h"
#include "story_rig.h"

using namespace tessaroy;

namespace {

const char kStory[] =
    "<BgSet bg.bmp><ChrSet 0,ch.bmp><ChrSet 1,bad.bmp><ChrSetXY 0,20,10,50><BgSetColor 10,20,30>"
    "<WeatherMask ch.bmp><SnowPow 5><Snow ON><RainPow 3><Rain ON><LeafPow 30><Leaf ON,0,0>"
    "<WindDirection 1,0,0><SndPlay bgm01,bgm.wav,loop><SndPlay se01,se.wav>"
    "<SndPlay voice01,voice.wav><UpDate Cross,200>text<KW>\r\n"
    "<SltAdd 0,a,left><SltAdd 1,b,right><SltRun>\r\n"
    "[a]<Snow OFF><ChrDel 1><UpDate>a<KW>#\r\n"
    "[b]<Rain OFF><BgSet bg.bmp><UpDate Circle,100>b<KW>#\r\n";

std::vector<uint8_t> Story() {
    return std::vector<uint8_t>(kStory, kStory + sizeof kStory - 1);
}

// The story record at its first click wait (0) and with the text choice open (1), as a save
// made there holds it.
const SaveBody& PlayedBody(int which) {
    auto make = [](int clicks) {
        StoryRig rig(Story(), {}, true);
        for (int32_t frame = 0; frame < 120; ++frame) {
            if (frame == 60 && clicks > 0) rig.Click();
            rig.Frame();
        }
        auto b = std::make_unique<SaveBody>();
        std::memset(b.get(), 0, sizeof *b);
        rig.game->Composer().Pool().StoreRecords(rig.data.State().pool);
        std::memcpy(&b->state, &rig.data.State(), sizeof b->state);
        return b;
    };
    static const std::unique_ptr<SaveBody> first = make(0), second = make(1);
    return which == 0 ? *first : *second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    auto body = std::make_unique<SaveBody>(PlayedBody(data[0] & 1));
    uint8_t* raw = reinterpret_cast<uint8_t*>(body.get());
    for (size_t i = 1; i + 5 <= size;) {
        uint32_t offset;
        std::memcpy(&offset, data + i, 4);
        const size_t length = data[i + 4];
        i += 5;
        offset %= uint32_t(sizeof(SaveBody));
        const size_t n = std::min({length, size - i, sizeof(SaveBody) - offset});
        std::memcpy(raw + offset, data + i, n);
        i += n;
    }

    auto header = std::make_unique<SaveHeader>();
    std::memset(header.get(), 0, sizeof *header);
    header->info.year = 2026;
    header->info.month = header->info.day = 1;
    std::vector<uint8_t> file = EncodeSaveFile(*header, *body);
    auto loaded = std::make_unique<SaveBody>();
    std::string error;
    if (!DecodeSaveFile(file, *header, *loaded, &error)) return 0;

    // The story is running when the player loads: the loaded game replaces it.
    StoryRig rig(Story(), {}, true);
    for (int32_t frame = 0; frame < 5; ++frame) rig.Frame();
    if (!rig.data.RestoreState(loaded->state, &error)) return 0;
    rig.game->ContinueLoaded();
    const int every = 3 + (data[0] >> 1) % 8;
    for (int32_t frame = 0; frame < 60 && !rig.ended; ++frame) {
        if (frame % every == every - 1) rig.Click();
        rig.Frame();
    }
    return 0;
}
