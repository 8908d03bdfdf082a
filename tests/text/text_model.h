// The glyph renderer's reference: every style written straight from its formulas on a picture
// of plain channels, over the same masks the glyph service hands the renderer. Pixel packings
// are written out here again rather than taken from the engine.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glyph_service.h"
#include "platform/pixel_view.h"
#include "text/text_draw.h"

using namespace tessaroy;

namespace model {

// Computes the pixels a text draw should produce, one destination pixel at a time. DrawOnSurface
// and DrawOnContext split the text into characters, get each mask through MaskOf and place it in a
// Bitmap with Doubled; pixel (i, j) of a character then comes from the two by two cells at (8 +
// 2i, 8 + 2j). Ring turns cells into outline colours, and Sum turns them into a coverage from 0 to
// 8. Style 0 on a context skips this and draws the mask at its own size. The caller must size the
// Picture's vectors to w * h first.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline int Bpp(int32_t f) {
    return (f == 555 || f == 565) ? 2 : (f == 8888 ? 4 : 3);
}

// A surface's packing and its inverse.
inline uint32_t Pack(int32_t f, Rgb c) {
    // Channels must be 0 to 255: nothing masks them here, so a larger value would spill into the
    // neighbouring field.
    if (f == 555) return ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
    if (f == 565) return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
    return uint32_t(c.b) | (uint32_t(c.g) << 8) | (uint32_t(c.r) << 16);
}
inline Rgb Unpack(int32_t f, uint32_t v) {
    // The dropped low bits come back as zeros, so 255 reads as 248 in a five-bit field and as 252
    // in the six-bit green of 565.
    if (f == 555) return {int((v >> 10) & 31) << 3, int((v >> 5) & 31) << 3, int(v & 31) << 3};
    if (f == 565) return {int(v >> 11) << 3, int((v >> 5) & 63) << 2, int(v & 31) << 3};
    return {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
}
// Gives the colour a surface of this format would hold after storing c. In 565 a red of 200 stays
// 200 while 255 becomes 248.
inline Rgb Quantise(int32_t f, Rgb c) {
    return Unpack(f, Pack(f, c));
}
// How a device-context copy reads a 16-bit pixel into 24 bits: the high bits repeat.
inline Rgb Expand(int32_t f, uint32_t v) {
    // Filling the low bits from the high ones keeps white white: 31 becomes 248 | 7 = 255, and 16
    // becomes 128 | 4 = 132.
    auto e5 = [](uint32_t x) { return int((x << 3) | (x >> 2)); };
    auto e6 = [](uint32_t x) { return int((x << 2) | (x >> 4)); };
    if (f == 555) return {e5((v >> 10) & 31), e5((v >> 5) & 31), e5(v & 31)};
    if (f == 565) return {e5(v >> 11), e6((v >> 5) & 63), e5(v & 31)};
    return Unpack(f, v);
}

inline uint32_t ReadRaw(const PixelView& v, int x, int y) {
    const uint8_t* p = v.Row(y) + x * Bpp(v.format);
    // Starts at zero because fewer than four bytes may be copied; Unpack shifts 565 red down
    // without a mask and needs the upper bits clear.
    uint32_t out = 0;
    std::memcpy(&out, p, Bpp(v.format));
    // The fourth byte of a 32-bit pixel is dropped, so two pixels that differ only there compare
    // equal.
    return out & (Bpp(v.format) == 4 ? 0xFFFFFFu : 0xFFFFFFFFu);
}
inline void WriteRaw(const PixelView& v, int x, int y, uint32_t value) {
    std::memcpy(v.Row(y) + x * Bpp(v.format), &value, Bpp(v.format));
}

// A picture of channels (as the destination's packing reads them) and alpha.
struct Picture {
    int w = 0, h = 0;
    std::vector<Rgb> rgb;
    std::vector<int> alpha;
    Rgb& At(int x, int y) { return rgb[size_t(y) * w + x]; }
    int& A(int x, int y) { return alpha[size_t(y) * w + x]; }
};

// The doubled glyph bitmap: the mask at (8, 8) inside the cleared box.
struct Bitmap {
    int w = 0, h = 0;
    std::vector<int> v;
    // Cells outside the bitmap read as empty, which lets Ring and Sum look at neighbours along the
    // border without checks of their own. Set has no such guard.
    int operator()(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : v[size_t(y) * w + x];
    }
    void Set(int x, int y, int value) { v[size_t(y) * w + x] = value; }
};

inline Bitmap Doubled(const GlyphMask& m, int pitch, int height) {
    // A margin of eight cells surrounds an area of 4 * pitch by 2 * height: pitch 12 and height 24
    // give a 64 by 64 box.
    Bitmap b{4 * pitch + 16, 2 * height + 16, {}};
    b.v.assign(size_t(b.w) * b.h, 0);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            // left and top may push the mask into the margin or past it; whatever falls outside
            // the box is cut off.
            const int gx = 8 + m.left + x, gy = 8 + m.top + y;
            if (m.At(x, y) && gx >= 0 && gy >= 0 && gx < b.w && gy < b.h) b.Set(gx, gy, 1);
        }
    return b;
}

inline int Sum(const Bitmap& g, int x, int y) {
    const int c = g(x, y), u = g(x, y - 1), d = g(x, y + 1), l = g(x - 1, y), r = g(x + 1, y),
              ul = g(x - 1, y - 1), ur = g(x + 1, y - 1), dl = g(x - 1, y + 1),
              dr = g(x + 1, y + 1);
    const int pairs = (ul & dr) | (u & d) | (l & r) | (dl & ur);
    // The upper left and lower right neighbours count only through a pair, and a pair only when
    // the centre is set. With all nine cells set this gives 1 + 7 = 8, the maximum.
    return (pairs & c) + c + r + l + dl + ur + d + u;
}

// The rings of the outline styles at full glyph resolution: 2 body, 1 grey ring, 0 black ring,
// -1 nothing.
inline int Ring(const Bitmap& g, int x, int y) {
    // The nearest ring wins, so the tests must stay in this order. Distance runs along rows and
    // columns only: around a lone cell at (10, 10), (11, 10) gives 1, (12, 10) gives 0 and the
    // diagonal (11, 11) gives -1.
    if (g(x, y)) return 2;
    if (g(x - 1, y) | g(x + 1, y) | g(x, y - 1) | g(x, y + 1)) return 1;
    if (g(x - 2, y) | g(x + 2, y) | g(x, y - 2) | g(x, y + 2)) return 0;
    return -1;
}

struct Request {
    std::string face;
    int weight = 400;
    int style = 0;
    Rgb text;
    int x = 0, y = 0, pitch = 0, height = 0;
};

inline std::shared_ptr<const GlyphMask> MaskOf(const Request& q, std::string_view ch, int h) {
    CGlyphService& s = CGlyphService::Global();
    const auto font = s.CreateFont({q.face, h, q.weight});
    auto mask = s.Glyph(font, ch);
    s.DeleteFont(font);
    // The shared pointer keeps the mask alive although its font has just been deleted.
    return mask;
}

// DrawString on a surface of format f.
inline void DrawOnSurface(Picture& p, int32_t f, const Request& q, std::string_view text) {
    if (q.style != 0 && q.style != 2 && q.style != 3 && q.style != 4) return;
    long long x = q.x;
    for (const TextCharacter& c : SplitCharacters(text, 1024)) {
        const Bitmap g = Doubled(*MaskOf(q, c.bytes, 2 * q.height), q.pitch, q.height);
        auto colourBuffer = [&](int gx, int gy) {
            const int ring = Ring(g, gx, gy);
            // Each cell is quantised before the averaging, not only after it. Cells with no ring
            // count as black here, whereas DrawOnContext lets the background through.
            return Quantise(f, ring == 2 ? q.text : ring == 1 ? Rgb{128, 128, 128} : Rgb{});
        };
        auto coverage = Bitmap{g.w, g.h, std::vector<int>(g.v.size(), 0)};
        // Only the inner area is filled, so Sum sees no outline in the margin. DrawOnContext fills
        // the whole box, and the two can differ along the edges.
        for (int gy = 8; gy < 8 + 2 * q.height; ++gy)
            for (int gx = 8; gx < 8 + 4 * q.pitch; ++gx) coverage.Set(gx, gy, Ring(g, gx, gy) >= 0);
        for (int j = 0; j < q.height; ++j)
            for (int i = 0; i < 2 * q.pitch; ++i) {
                const long long px = x + i, py = q.y + j;
                if (px < 0 || py < 0 || px >= p.w || py >= p.h) continue;
                Rgb& d = p.At(int(px), int(py));
                int& a = p.A(int(px), int(py));
                const int gx = 8 + 2 * i, gy = 8 + 2 * j;
                auto average = [&] {
                    const Rgb c[4] = {colourBuffer(gx, gy), colourBuffer(gx + 1, gy),
                                      colourBuffer(gx, gy + 1), colourBuffer(gx + 1, gy + 1)};
                    return Rgb{(c[0].r + c[1].r + c[2].r + c[3].r) >> 2,
                               (c[0].g + c[1].g + c[2].g + c[3].g) >> 2,
                               (c[0].b + c[1].b + c[2].b + c[3].b) >> 2};
                };
                auto compose = [&](Rgb src, int s) {
                    // Coverage s of 8 becomes an alpha that is laid over the one already there.
                    // With s = 4 and a = 128, aa is 127, m is 64 and A is 191. The callers skip s
                    // = 0, which on a clear pixel would make A zero and divide by it.
                    const int aa = (s * 255) >> 3;
                    const int m = ((255 - aa) * a) / 255;
                    const int A = aa + m;
                    d = Quantise(f, {(d.r * m + src.r * aa) / A, (d.g * m + src.g * aa) / A,
                                     (d.b * m + src.b * aa) / A});
                    a = A;
                };
                // Only the upper left cell of the four decides here, with no blending.
                if (q.style == 0 && g(gx, gy)) {
                    d = Quantise(f, q.text);
                    a = 255;
                } else if (q.style == 2) {
                    if (const int s = Sum(g, gx, gy)) compose(q.text, s);
                } else if (q.style == 3 && coverage(gx, gy)) {
                    d = Quantise(f, average());
                    a = 255;
                } else if (q.style == 4) {
                    if (const int s = Sum(coverage, gx, gy)) compose(average(), s);
                }
            }
        x += c.fullWidth ? q.pitch : q.pitch / 2;
    }
}

// DrawStringDC into a context of format f whose pixels p holds as 24-bit copies read them.
// The context's own font is the default one.
inline void DrawOnContext(Picture& p, int32_t f, const Request& q, std::string_view text) {
    auto store = [&](int x, int y, Rgb c) {
        // Stores what a later 24-bit read would return, so p stays in that form: on 565 a red of
        // 128 is kept as 132.
        if (x >= 0 && y >= 0 && x < p.w && y < p.h) p.At(x, y) = Expand(f, Pack(f, c));
    };
    const auto chars = SplitCharacters(text, 1024);
    CGlyphService& service = CGlyphService::Global();
    if (q.style == 0) {
        const auto font = service.CreateFont({q.face, q.height, q.weight});
        auto put = [&](long long ux, std::string_view ch) {
            const auto m = service.Glyph(font, ch);
            for (int y = 0; y < m->height; ++y)
                for (int x = 0; x < m->width; ++x)
                    if (m->At(x, y)) store(int(ux + m->left + x), q.y + m->top + y, q.text);
            return m->advance;
        };
        long long unit = 0;
        // Units lie 2 * pitch apart. Two half-width characters in a row share one, the second
        // placed by the first's advance; a half-width character before a full-width one has a unit
        // to itself.
        for (size_t k = 0; k < chars.size(); ++unit) {
            const long long ux = q.x + 2LL * q.pitch * unit;
            const int advance = put(ux, chars[k].bytes);
            if (!chars[k].fullWidth && k + 1 < chars.size() && !chars[k + 1].fullWidth) {
                put(ux + advance, chars[k + 1].bytes);
                k += 2;
            } else {
                k += 1;
            }
        }
        service.DeleteFont(font);
        return;
    }
    long long x = q.x;
    for (const TextCharacter& c : chars) {
        const Bitmap g = Doubled(*MaskOf(q, c.bytes, 2 * q.height), q.pitch, q.height);
        Bitmap coverage{g.w, g.h, std::vector<int>(g.v.size(), 0)};
        for (int gy = 0; gy < g.h; ++gy)
            for (int gx = 0; gx < g.w; ++gx) coverage.Set(gx, gy, Ring(g, gx, gy) >= 0);
        // Taken anew for each character, so a later one mixes with what earlier ones drew.
        Picture before = p;
        for (int j = 0; j < q.height; ++j)
            for (int i = 0; i < 2 * q.pitch; ++i) {
                const long long px = x + i, py = q.y + j;
                if (px < 0 || py < 0 || px >= p.w || py >= p.h) continue;
                const Rgb bg = before.At(int(px), int(py));
                const int gx = 8 + 2 * i, gy = 8 + 2 * j;
                auto mix = [](Rgb b, Rgb t, int s) {
                    return Rgb{(b.r * (8 - s) + t.r * s) >> 3, (b.g * (8 - s) + t.g * s) >> 3,
                               (b.b * (8 - s) + t.b * s) >> 3};
                };
                if (q.style == 2) {
                    if (const int s = Sum(g, gx, gy)) store(int(px), int(py), mix(bg, q.text, s));
                    continue;
                }
                // Outlined: the doubled background painted with the rings, then averaged.
                Rgb sum;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int ring = Ring(g, gx + dx, gy + dy);
                        const Rgb c = ring == 2   ? q.text
                                      : ring == 1 ? Rgb{128, 128, 128}
                                      : ring == 0 ? Rgb{}
                                                  : bg;
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    }
                const Rgb avg{sum.r >> 2, sum.g >> 2, sum.b >> 2};
                // Style 3 stores pixels without any outline too; their average is the background,
                // which packing and expanding leaves unchanged. Styles other than 0, 2 and 3 end
                // in the last branch.
                if (q.style == 3) {
                    store(int(px), int(py), avg);
                } else if (const int s = Sum(coverage, gx, gy)) {
                    store(int(px), int(py), mix(bg, avg, s));
                }
            }
        // The step is measured with font 0, so it follows neither the requested face nor q.pitch.
        x += service.TextExtent(0, c.bytes);
    }
}

}  // namespace model
