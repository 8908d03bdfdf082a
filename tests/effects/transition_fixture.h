// Shared set-up of the transition tests: small 8888 surfaces A, B and a destination, the virtual
// clock, a task list and a listener list bound to the application's set of transitions, pictures
// in an archive, and plain-image models of the blends written from their formulas.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "effects/blend_tables.h"
#include "effects/transitions.h"
#include "gfx/effect_tables.h"
#include "gfx/picture_archive.h"
#include "gfx/surface_fixture.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "support/bmp_writer.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

using namespace tessaroy;

constexpr int32_t kW = 32, kH = 24;

// A picture as 0x00RRGGBB values, row-major.
struct Img {
    int32_t w = kW, h = kH;
    std::vector<uint32_t> p;
    Img() : p(size_t(kW) * kH) {}
    Img(int32_t width, int32_t height) : w(width), h(height), p(size_t(width) * height) {}
    uint32_t& At(int32_t x, int32_t y) { return p[size_t(y) * w + x]; }
    uint32_t At(int32_t x, int32_t y) const { return p[size_t(y) * w + x]; }
    PixelView View() {
        return PixelView{reinterpret_cast<uint8_t*>(p.data()), w, h, w * 4, kPixelFormat8888};
    }
    void Mask() {
        for (uint32_t& v : p) v &= 0xFFFFFF;
    }
    bool operator==(const Img& o) const { return w == o.w && h == o.h && p == o.p; }
};

inline Img RandomImg(uint32_t seed, int32_t w = kW, int32_t h = kH) {
    std::mt19937 rng(seed);
    Img img(w, h);
    for (uint32_t& v : img.p) v = rng() & 0xFFFFFF;
    return img;
}

inline uint32_t Channel(uint32_t v, int c) {
    return (v >> (8 * c)) & 255;
}

// floor(y w / 255) + x - floor(x w / 255) in every channel: y over x at weight w.
inline uint32_t MixPixel(uint32_t x, uint32_t y, uint32_t w) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t a = Channel(x, c), b = Channel(y, c);
        out |= (b * w / 255 + a - a * w / 255) << (8 * c);
    }
    return out;
}

inline Img Mix(const Img& a, const Img& b, uint32_t rate) {
    Img out(a.w, a.h);
    for (size_t i = 0; i < a.p.size(); ++i) out.p[i] = MixPixel(a.p[i], b.p[i], rate);
    return out;
}

inline Img MapMix(const Img& a, const Img& b, const std::vector<uint8_t>& map) {
    Img out(a.w, a.h);
    for (size_t i = 0; i < a.p.size(); ++i) out.p[i] = MixPixel(a.p[i], b.p[i], map[i]);
    return out;
}

inline void PrintTo(const Img& img, std::ostream* os) {
    *os << img.w << "x" << img.h << " first pixels";
    for (size_t i = 0; i < 4 && i < img.p.size(); ++i)
        *os << " " << std::hex << img.p[i] << std::dec;
}

class TransitionTest : public SurfaceTest {
public:
    // Fills a fresh surface of the current device with random bytes in its own format.
    static void Raw(CDirectDrawSurface& s, uint32_t seed) {
        s.Release();
        ASSERT_EQ(s.Create(kW, kH), 0);
        std::mt19937 rng(seed);
        const PixelView v = s.GetPixelView();
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t i = 0; i < kW * BytesPerPixel(v.format); ++i) v.Row(y)[i] = uint8_t(rng());
        s.ClearDirty();
    }
    // The surface as the screen shows it.
    static std::vector<uint32_t> Shown(const CDirectDrawSurface& s) {
        std::vector<uint32_t> out(size_t(kW) * kH);
        ConvertToXrgb8888(s.GetPixelView(), FrameRect{0, 0, kW, kH}, out.data(), kW);
        return out;
    }

    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(kPixelFormat8888);
        SetCurrentClock(&m_clock);
        SetBlendPath(BlendPath::kPlain);
        // The maps of the circular transition for this screen size (no cache file).
        ASSERT_EQ(GetEffectTables().Build(kW, kH, ""), 0);
        m_imgA = RandomImg(1);
        m_imgB = RandomImg(2);
        Make(m_a, m_imgA);
        Make(m_b, m_imgB);
        Make(m_dst, m_imgA);
        TransitionContext context;
        context.tasks = &m_tasks;
        context.listeners = &m_listeners;
        context.setRunning = [this](int32_t r) { m_running = r; };
        context.pictures = [this] { return m_archive ? m_archive->get() : nullptr; };
        m_set = std::make_unique<CTransitions>(context);
    }
    void TearDown() override {
        m_tasks.KillAll();
        m_set.reset();
        SetBlendPath(BlendPath::kMmx);
        SetCurrentClock(nullptr);
        SurfaceTest::TearDown();
    }

    void Make(CDirectDrawSurface& s, const Img& img) {
        s.Release();
        ASSERT_EQ(s.Create(img.w, img.h), 0);
        Write(s, img);
    }
    static void Write(CDirectDrawSurface& s, const Img& img) {
        const PixelView v = s.GetPixelView();
        for (int32_t y = 0; y < img.h; ++y)
            std::memcpy(v.Row(y), &img.p[size_t(y) * img.w], size_t(img.w) * 4);
        s.ClearDirty();
    }
    static Img Read(const CDirectDrawSurface& s) {
        const PixelView v = s.GetPixelView();
        Img img(v.width, v.height);
        for (int32_t y = 0; y < v.height; ++y)
            std::memcpy(&img.p[size_t(y) * img.w], v.Row(y), size_t(img.w) * 4);
        img.Mask();
        return img;
    }

    // After a start: what the script command does next.
    void Wait(CTransition& t) {
        t.Link().SetTarget(&m_waiter);
        t.SetSkippable(1);
        m_startTime = m_clock.Now();
    }
    // One frame of the main loop at `ms` after the start.
    void FrameAt(uint32_t ms) {
        m_clock.Set(m_startTime + ms);
        m_tasks.RunPhase(0);
        m_tasks.RunPhase(1);
        m_tasks.EndFrame();
    }
    void Send(uint32_t msg, uintptr_t wParam = 0) {
        m_listeners.Dispatch(nullptr, msg, wParam, 0, true);
    }

    // Pictures the transitions load by name.
    void AddPictures(const std::vector<std::pair<std::string, BmpPicture>>& pictures) {
        std::vector<ArchiveEntryData> entries;
        for (const auto& [name, picture] : pictures) entries.push_back({name, WriteBmp(picture)});
        m_archive = std::make_unique<PictureArchive>(entries);
    }

    VirtualClock m_clock{5000};
    CTaskManager m_tasks;
    CListenerList m_listeners;
    int32_t m_running = 0;
    CEffectLink m_waiter;
    uint32_t m_startTime = 0;
    CDirectDrawSurface m_a, m_b, m_dst, m_big;
    Img m_imgA, m_imgB, m_imgBig;
    std::unique_ptr<PictureArchive> m_archive;
    std::unique_ptr<CTransitions> m_set;
};

// A grey picture whose blue channel (the plane the loader keeps) is `value(x, y)`.
template <class F>
BmpPicture GreyPicture(int32_t w, int32_t h, F&& value) {
    BmpPicture p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = uint8_t(value(x, y));
            p.SetPixel(x, y, v, v, v);
        }
    return p;
}
