// Feeds arbitrary bytes to the effect-table cache ("cr.dat") reader: the first two bytes give a
// small screen size, the rest is the cache file, padded with its own bytes to the size the
// screen needs when the third byte is even (so the maps' checks are reached). The tables that
// result drive a rotation and the circular transition's weights, as the effects use them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/geometry_ops.h"
#include "gfx/effect_tables.h"
#include "platform/pixel_view.h"
#include "fuzz_file.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzFilePath("cr", ".dat");
    if (size < 3) return 0;
    const int32_t w = 1 + data[0] % 24, h = 1 + data[1] % 24;
    std::vector<uint8_t> file(data + 3, data + size);
    if ((data[2] & 1) == 0 && !file.empty()) {
        const size_t want = size_t(EffectTables::CacheFileSize(w, h));
        for (size_t i = file.size(); i < want; ++i) file.push_back(file[i % (size - 3)]);
        // With the next bit the maps' values are brought into range, so the file is taken.
        if (data[2] & 2) {
            const size_t pixels = size_t(w) * size_t(h), maps = pixels + 1024 * 1024;
            for (size_t i = 0; i < pixels * 4; i += 2) file[maps + i + 1] &= 3;
        }
    }
    if (!WriteFuzzFile(path, file.data(), file.size())) return 0;
    EffectTables& tables = GetEffectTables();
    if (tables.Build(w, h, path) != 0) __builtin_trap();
    const size_t pixels = size_t(w) * size_t(h);
    if (tables.AngleMap.size() != pixels || tables.RadialMap.size() != pixels) __builtin_trap();
    uint32_t sum = 0;
    for (size_t i = 0; i < pixels; ++i) {
        // What the circular transition reads: the ramp row the map value names.
        const int32_t d = tables.fromCache ? tables.RadialMap[i] : 0;
        sum += tables.RampTable.at(size_t(d) * 1024);
    }
    std::vector<uint32_t> src(pixels, 0x00FF8040), dst(pixels, 0);
    const PixelView s{reinterpret_cast<uint8_t*>(src.data()), w, h, w * 4, kPixelFormat8888};
    const PixelView d{reinterpret_cast<uint8_t*>(dst.data()), w, h, w * 4, kPixelFormat8888};
    for (int32_t angle : {0, 100, 256, 700, int32_t(data[2]) * 4})
        pixel_ops::RotateBlt(d, 0, 0, w / 2, h / 2, s, angle, 1.0f + float(data[2] % 7), nullptr);
    ::unlink(path.c_str());
    return static_cast<int>(sum & 0);
}
