// The path from a loaded save file into the running story. A story record is made once by
// playing a scene (background, characters with a part, a colour layer, weather with its mask,
// sounds, a changed pending set); each input patches that record's bytes (and the variables
// after it): a list of [offset u32 little-endian, length u8, bytes]. The patched body is stored
// as a save file and read back as a load does, then made current (RestoreState), the scene is
// rebuilt from its layer, part, pool and weather records (RestoreScene), and the story goes on
// from the restored position for a while.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "persist/save_file.h"
#include "scene_rig.h"

using namespace tessaroy;

namespace {

const char kStory[] =
    "<BgSet bg.bmp><ChrSet 0,ch01.bmp><ChrSetEx 0,ch01,front,smile><ChrSet 1,half.bmp>"
    "<ChrSetXY 1,20,10,50><BgSetColor 10,20,30><ChrSetPry 3,2,1,0,5><WeatherMask mask.bmp>"
    "<SnowPow 5><Snow ON><RainPow 3><Rain ON><SndPlay 0,bgm01,loop><UpDate Cross,200>"
    "<ChrSet 2,blue.bmp><ChrSetEx 0,ch01,front,plain><KW>text<KW>"
    "<ChrDel 1><Snow OFF><UpDate><BgSet wide.bmp><UpDate Circle,100>#\r\n";

std::vector<uint8_t> Story() {
    return std::vector<uint8_t>(kStory, kStory + sizeof kStory - 1);
}

// The record after the scene up to its second click wait.
const SaveBody& PlayedBody() {
    static const std::unique_ptr<SaveBody> body = [] {
        SceneRig rig;
        rig.source.Add("main.txt", Story());
        if (rig.data.LoadScript("main.txt") != 1) __builtin_trap();
        rig.Play(17);
        auto b = std::make_unique<SaveBody>();
        std::memset(b.get(), 0, sizeof *b);
        rig.composer.Pool().StoreRecords(rig.data.State().pool);
        std::memcpy(&b->state, &rig.data.State(), sizeof b->state);
        return b;
    }();
    return *body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    auto body = std::make_unique<SaveBody>(PlayedBody());
    uint8_t* raw = reinterpret_cast<uint8_t*>(body.get());
    for (size_t i = 0; i + 5 <= size;) {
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

    SceneRig rig;
    rig.source.Add("main.txt", Story());
    rig.source.Add("other.txt", Story());
    if (!rig.data.RestoreState(loaded->state, &error)) return 0;
    rig.composer.RestoreScene(rig.data.State());
    rig.Frames(2);
    rig.Play(24);
    return 0;
}
