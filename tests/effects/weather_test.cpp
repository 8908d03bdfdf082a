// The weather layers on the virtual clock: particle counts as the power changes, particle
// motion and projection against a model written from the motion rules, the mask and depth
// threshold, stopping, the clock's wrap, and arguments no script should pass.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/error_log.h"
#include "core/random.h"
#include "effects/surface_ops.h"
#include "effects/weather_effects.h"
#include "gfx/alpha_plane.h"
#include "gfx/picture_archive.h"
#include "gfx/surface_fixture.h"
#include "platform/clock.h"
#include "support/bmp_writer.h"

using namespace tessaroy;

namespace {

constexpr int32_t kW = 160, kH = 120;

class WeatherTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(kPixelFormat8888);
        SetCurrentClock(&m_clock);
        StoryRandom().Seed(7);
        ASSERT_EQ(m_back.Create(kW, kH), 0);
        ASSERT_EQ(m_background.Create(kW, kH), 0);
        Fill(m_back, 0, 0, kW, kH, 0, 0, 0);
        Fill(m_background, 0, 0, kW, kH, 0x20, 0x20, 0x20);
        ASSERT_EQ(m_mask.Create(kW, kH), 0);
        WeatherContext context;
        context.tasks = &m_tasks;
        context.backBuffer = [this] { return &m_back; };
        context.transitionRunning = [this] { return m_transition; };
        context.setTransitionRunning = [this](int32_t r) { m_transition = r; };
        context.pictures = [this] { return m_archive ? m_archive->get() : nullptr; };
        m_layers = std::make_unique<CWeatherLayers>(context);
    }
    void TearDown() override {
        m_layers.reset();
        m_archive.reset();
        SetCurrentClock(nullptr);
        SurfaceTest::TearDown();
    }

    // One frame of the application's task list, `ms` after the previous one.
    void Frame(uint32_t ms) {
        m_clock.Advance(ms);
        m_tasks.RunPhase(0);
        m_tasks.RunPhase(1);
        m_tasks.EndFrame();
    }

    // The flake and the nine leaf strips, each frame a solid colour with a keyed border.
    void AddPictures() {
        std::vector<ArchiveEntryData> entries;
        BmpPicture flake(4, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) flake.SetPixel(x, y, 0x80, 0x80, 0x80);
        entries.push_back({"yuki.bmp", WriteBmp(flake)});
        for (int32_t i = 0; i < CFallingObject::kSprites; ++i) {
            const auto& info = CFallingObject::kSpriteTable[i];
            BmpPicture strip(info.width * info.frames, info.height);
            for (int32_t y = 0; y < strip.height; ++y)
                for (int32_t x = 0; x < strip.width; ++x) strip.SetPixel(x, y, 0xC0, 0x40, 0x40);
            entries.push_back({CLeafEffect::kSpriteNames[i], WriteBmp(strip)});
        }
        m_archive = std::make_unique<PictureArchive>(entries);
    }

    template <class P>
    static std::vector<P*> ParticlesOf(CWeatherEffect& layer) {
        std::vector<P*> out;
        CTaskManager& list = layer.Particles();
        for (CTask* t = list.Head()->Next(); t != list.Tail(); t = t->Next())
            if (!t->Killed()) out.push_back(static_cast<P*>(t));
        return out;
    }

    uint32_t Pixel(int32_t x, int32_t y) { return PixelAt(m_back.GetPixelView(), x, y); }

    VirtualClock m_clock{10000};
    CTaskManager m_tasks;
    CDirectDrawSurface m_back, m_background;
    CAlphaPlane m_mask;
    int32_t m_transition = 0;
    std::unique_ptr<PictureArchive> m_archive;
    std::unique_ptr<CWeatherLayers> m_layers;
};

// The three layers behind one start call.
struct LayerCase {
    const char* name;
    std::function<CWeatherEffect&(CWeatherLayers&)> layer;
    std::function<void(CWeatherLayers&, int32_t, CDirectDrawSurface*, const CAlphaPlane*, float)>
        start;
    int32_t clearsTransitionFlag;
};

const std::vector<LayerCase>& Layers() {
    static const std::vector<LayerCase> cases = {
        {"rain", [](CWeatherLayers& l) -> CWeatherEffect& { return l.rain; },
         [](CWeatherLayers& l, int32_t n, CDirectDrawSurface* bg, const CAlphaPlane* m, float t) {
             l.rain.Start(n, bg, m, t);
         },
         0},
        {"snow", [](CWeatherLayers& l) -> CWeatherEffect& { return l.snow; },
         [](CWeatherLayers& l, int32_t n, CDirectDrawSurface* bg, const CAlphaPlane* m, float t) {
             l.snow.Start(n, bg, "yuki.bmp", m, t);
         },
         1},
        {"leaf", [](CWeatherLayers& l) -> CWeatherEffect& { return l.leaf; },
         [](CWeatherLayers& l, int32_t n, CDirectDrawSurface* bg, const CAlphaPlane* m, float t) {
             l.leaf.Start(n, bg, 1, m, t);
         },
         1},
    };
    return cases;
}

TEST_F(WeatherTest, PowerDecidesTheNumberOfParticles) {
    AddPictures();
    for (const LayerCase& c : Layers()) {
        SCOPED_TRACE(c.name);
        CWeatherEffect& layer = c.layer(*m_layers);
        c.start(*m_layers, 0, &m_back, &m_mask, 0.0f);
        EXPECT_EQ(layer.Running(), 0);
        EXPECT_FALSE(m_tasks.HasTask(&layer));
        layer.SetPower(5);  // a stopped layer makes no particles
        EXPECT_EQ(layer.ParticleCount(), 0);

        c.start(*m_layers, 10, &m_back, &m_mask, 0.0f);
        EXPECT_EQ(layer.Running(), 1);
        EXPECT_TRUE(m_tasks.HasTask(&layer));
        EXPECT_EQ(layer.Priority(), 0x90000000u);
        EXPECT_EQ(layer.ParticleCount(), 10);
        c.start(*m_layers, 20, &m_back, &m_mask, 0.0f);  // already running: no change
        EXPECT_EQ(layer.ParticleCount(), 10);

        layer.SetPower(10);
        EXPECT_EQ(layer.ParticleCount(), 10);
        layer.SetPower(15);
        EXPECT_EQ(layer.ParticleCount(), 15);
        EXPECT_EQ(layer.Count(), 15);
        for (CTask* t : ParticlesOf<CTask>(layer)) {
            EXPECT_EQ(t->Priority(), 0x80000000u);
            EXPECT_EQ(t->AutoDelete(), 1);
        }

        // A power from a script is capped; alternating powers never pile particles up.
        for (int i = 0; i < 5; ++i) {
            layer.SetPower(INT_MAX);
            layer.SetPower(1);
        }
        EXPECT_EQ(layer.ParticleCount(), CWeatherEffect::kMaxPower);
        EXPECT_EQ(layer.Count(), 1);
        EXPECT_EQ(layer.PendingRemovals(), CWeatherEffect::kMaxPower - 1);
        // An increase takes back pending removals before making particles.
        layer.SetPower(11);
        EXPECT_EQ(layer.PendingRemovals(), CWeatherEffect::kMaxPower - 11);
        EXPECT_EQ(layer.ParticleCount(), CWeatherEffect::kMaxPower);

        layer.SetPower(0);
        EXPECT_EQ(layer.Running(), 0);
        EXPECT_EQ(layer.ParticleCount(), 0);
        m_tasks.Sweep();
        EXPECT_FALSE(m_tasks.HasTask(&layer));
    }
}

TEST_F(WeatherTest, DecreasesRemoveOnlyParticlesOutOfView) {
    AddPictures();
    CSnowEffect& snow = m_layers->snow;
    // Far behind the world: every flake is in front of the camera once it has moved.
    snow.SetCameraPosition(0.0f, 0.0f, -100.0f);
    snow.Start(30, &m_back, "yuki.bmp", &m_mask, 0.0f);
    Frame(64);
    snow.SetPower(25);
    snow.SetPower(20);  // a second decrease adds to the first
    EXPECT_EQ(snow.PendingRemovals(), 10);
    for (int i = 0; i < 10; ++i) Frame(32);
    EXPECT_EQ(snow.ParticleCount(), 30);
    EXPECT_EQ(snow.PendingRemovals(), 10);

    // Turned round, the camera sees none of them: the removals happen at the next move.
    snow.SetCameraPosition(0.0f, 0.0f, 100.0f);
    Frame(32);  // the move finds every flake behind the camera
    Frame(32);  // the list deletes the ended ones in its next sweep
    EXPECT_EQ(snow.PendingRemovals(), 0);
    EXPECT_EQ(snow.ParticleCount(), 20);
}

// The snowflake's rules, applied to a copy of the story's random sequence.
struct FlakeModel {
    CRandom rnd;
    float x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0;
    float r() { return float(rnd.Next() - 16383) * 6.103888e-5f; }
    void Spawn() {
        x = r() * 5.0f;
        y = r() * 5.0f + 10.0f;
        z = r() * 5.0f;
        vx = vy = vz = 0;
    }
    void Move(float gravity, float wx, float wy, float wz) {
        vy -= gravity;
        if (wy != 0.0f) {
            vx += r() * 0.002f;
            vy += r() * 0.002f;
            vz += r() * 0.002f;
        }
        vx += wx;
        vz += wz;
        vx *= 0.97f;
        vy *= 0.97f;
        vz *= 0.97f;
        x += vx;
        y += vy;
        z += vz;
        if (y < -5.0f) Spawn();
        if (x < -5.0f) x = 5.0f;
        if (z < -5.0f) z = 5.0f;
        if (x > 5.0f) x = -5.0f;
        if (z > 5.0f) z = -5.0f;
    }
};

TEST_F(WeatherTest, SnowflakeMovesAndProjectsByItsRules) {
    AddPictures();
    CSnowEffect& snow = m_layers->snow;
    snow.SetCameraPosition(0.5f, 1.0f, -3.0f);
    StoryRandom().Seed(99);
    FlakeModel model{CRandom(99)};
    snow.Start(1, &m_back, "yuki.bmp", &m_mask, 0.0f);
    model.Spawn();
    // A strong sideways wind (it crosses the box and wraps) with gusts switched on.
    snow.SetWind(0.4f, 1.0f, -0.05f);
    CSnowFlake* flake = ParticlesOf<CSnowFlake>(snow).at(0);
    uint32_t elapsed = 0;
    int moves = 0;
    for (int frame = 0; frame < 40; ++frame) {
        Frame(16);
        elapsed += 16;
        // The first move two intervals after the start, then one every interval.
        if (elapsed >= 64 && (elapsed - 64) % 32 == 0) {
            model.Move(0.0012f, 0.4f, 1.0f, -0.05f);
            ++moves;
        }
        SCOPED_TRACE(elapsed);
        if (moves == 0) {
            EXPECT_EQ(flake->Visible(), 0);
            continue;
        }
        EXPECT_EQ(flake->Position().x, model.x);
        EXPECT_EQ(flake->Position().y, model.y);
        EXPECT_EQ(flake->Position().z, model.z);
        EXPECT_GE(flake->Position().x, -5.0f);
        EXPECT_LE(flake->Position().x, 5.0f);
        const float zc = (model.z + 0.01f) + 3.0f;
        ASSERT_EQ(flake->Visible(), zc > 0.0f ? 1 : 0);
        if (!flake->Visible()) continue;
        const float s = 400.0f / zc;
        EXPECT_NEAR(flake->ScreenX(), std::trunc((model.x - 0.5f) * s + kW / 2), 1);
        EXPECT_NEAR(flake->ScreenY(), std::trunc(kH / 2 - (model.y - 1.0f) * s), 1);
        EXPECT_EQ(flake->Scale(), int32_t(s));
    }
    EXPECT_EQ(moves, 19);
    EXPECT_EQ(StoryRandom().State(), model.rnd.State());
}

TEST_F(WeatherTest, RainFallsAndItsStreakStopsAtTheGround) {
    CRainEffect& rain = m_layers->rain;
    rain.Start(1, &m_back, &m_mask, -10.0f);
    CRainDrop* drop = ParticlesOf<CRainDrop>(rain).at(0);
    const float length = -drop->Tail().y;
    EXPECT_GE(length, 1.4f);
    EXPECT_LE(length, 2.4f);
    float y = drop->Position().y;
    Frame(64);
    EXPECT_EQ(drop->Position().y, y);  // not yet due
    int32_t cut = 0;
    for (int move = 0; move < 30; ++move) {
        const float before = y;
        const float tailBefore = drop->Tail().y;
        Frame(64);
        y -= 1.6f;
        if (y < -5.0f) {
            // Fell out of the box: placed above the world again with a new streak.
            EXPECT_GE(drop->Position().y, 5.0f - 1e-4f);
            EXPECT_LE(-drop->Tail().y, 2.4f);
            y = drop->Position().y;
            continue;
        }
        EXPECT_EQ(drop->Position().y, y);
        // A streak reaching below the ground is cut to end on it.
        if (before + tailBefore < -5.0f) {
            EXPECT_EQ(drop->Tail().y, -(before + 5.0f));
            ++cut;
        } else {
            EXPECT_EQ(drop->Tail().y, tailBefore);
        }
    }
    EXPECT_GT(cut, 0);
}

TEST_F(WeatherTest, CameraTurnsTheView) {
    CRainEffect& rain = m_layers->rain;
    rain.SetCameraDirection(0, 90, 0);
    rain.Start(1, &m_back, &m_mask, 0.0f);
    Frame(1);
    // Turned a quarter about y, the camera looks along +x: a point one unit to its right is
    // straight ahead.
    const weather::Projection p = weather::Project(
        CVector3(0, 0, 0), weather::ParticleMatrix(CVector3(1, 0, -2), rain.World().view), 80, 60);
    ASSERT_EQ(p.visible, 1);
    EXPECT_NEAR(p.s, 400.0f, 0.5f);
    EXPECT_NEAR(p.x, 80, 1);
    EXPECT_NEAR(p.y, 60, 1);
}

TEST_F(WeatherTest, ProjectionNearTheCameraPlaneIsBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        CVector3 p;
        int32_t visible, x, y;
    };
    const Case cases[] = {
        {{0, 0, 2}, 1, 80, 60},                     // s = 200
        {{1, -1, 4}, 1, 180, 160},                  // s = 100
        {{0, 0, 0}, 0, 0, 0},                       // on the camera plane
        {{0, 0, 1e-7f}, 0, 0, 0},                   // nearer than the limit
        {{0, 0, -1}, 0, 0, 0},                      // behind
        {{nan, 0, 1}, 0, 0, 0},                     //
        {{0, 0, nan}, 0, 0, 0},                     //
        {{inf, 0, 1}, 0, 0, 0},                     //
        {{1e30f, -1e30f, 1}, 1, 1000000, 1000000},  // clamped before conversion
        {{0, 0, inf}, 0, 0, 0},                     // 0 x inf in the transform
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.x);
        SCOPED_TRACE(c.p.z);
        const weather::Projection p = weather::Project(c.p, CMatrix4(), 80, 60);
        EXPECT_EQ(p.visible, c.visible);
        if (c.visible) {
            EXPECT_EQ(p.x, c.x);
            EXPECT_EQ(p.y, c.y);
        }
    }
}

TEST_F(WeatherTest, MaskHidesParticlesBeyondTheThreshold) {
    m_mask.FillRect(0, 0, kW / 2, kH, 255);
    CRainEffect& rain = m_layers->rain;
    auto lit = [this](int32_t x0, int32_t x1) {
        int32_t n = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = x0; x < x1; ++x) n += Pixel(x, y) != 0x202020u;
        return n;
    };
    // Threshold -10: every drop lies beyond it and the mask protects the left half.
    rain.Start(300, &m_background, &m_mask, -10.0f);
    for (int i = 0; i < 20; ++i) Frame(64);
    EXPECT_EQ(lit(0, kW / 2), 0);
    EXPECT_GT(lit(kW / 2, kW), 0);
    rain.Stop();
    // Threshold 10: every drop is nearer and passes in front of everything.
    rain.Start(300, &m_background, &m_mask, 10.0f);
    for (int i = 0; i < 20; ++i) Frame(64);
    EXPECT_GT(lit(0, kW / 2), 0);

    // While a transition runs the background is not copied over its frame.
    Fill(m_back, 0, 0, kW, kH, 0xFF, 0, 0);
    auto red = [this] {
        int32_t n = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) n += Pixel(x, y) == 0xFF0000u;
        return n;
    };
    m_transition = 1;
    Frame(1);
    EXPECT_GT(red(), kW * kH / 2);
    m_transition = 0;
    Frame(1);
    EXPECT_EQ(red(), 0);
}

TEST_F(WeatherTest, StopEndsEveryParticle) {
    AddPictures();
    for (const LayerCase& c : Layers()) {
        SCOPED_TRACE(c.name);
        CWeatherEffect& layer = c.layer(*m_layers);
        c.start(*m_layers, 40, &m_back, &m_mask, 0.0f);
        for (int i = 0; i < 5; ++i) Frame(32);
        m_transition = 1;
        layer.Stop();
        EXPECT_EQ(layer.Running(), 0);
        EXPECT_EQ(layer.Particles().Head()->Next(), layer.Particles().Tail());
        EXPECT_EQ(layer.Particles().PendingCount(), 0u);
        EXPECT_EQ(m_transition, c.clearsTransitionFlag ? 0 : 1);
        m_transition = 0;
        // Started again before the list swept it: it keeps its place and runs.
        c.start(*m_layers, 3, &m_back, &m_mask, 0.0f);
        Frame(32);
        EXPECT_TRUE(m_tasks.HasTask(&layer));
        EXPECT_EQ(layer.ParticleCount(), 3);
        layer.Stop();
        Frame(32);
        EXPECT_FALSE(m_tasks.HasTask(&layer));
    }
    EXPECT_EQ(m_layers->snow.Flake().HasSurface(), false);
    EXPECT_EQ(m_layers->leaf.Sprite(0).HasSurface(), false);
}

TEST_F(WeatherTest, ClockWrapKeepsTheInterval) {
    m_clock.Set(0xFFFFFFC0u);
    CRainEffect& rain = m_layers->rain;
    rain.Start(1, &m_back, &m_mask, 0.0f);
    CRainDrop* drop = ParticlesOf<CRainDrop>(rain).at(0);
    const float y = drop->Position().y;
    for (int i = 0; i < 7; ++i) Frame(16);  // 112 ms: the clock wrapped, no move due yet
    EXPECT_LT(m_clock.Now(), 0x100u);
    EXPECT_EQ(drop->Position().y, y);
    Frame(16);  // 128 ms: two intervals
    EXPECT_EQ(drop->Position().y, y - 1.6f);
    Frame(48);
    EXPECT_EQ(drop->Position().y, y - 1.6f);
    Frame(16);
    EXPECT_EQ(drop->Position().y, y - 1.6f - 1.6f);
}

TEST_F(WeatherTest, LeafAnimatesAndTurns) {
    AddPictures();
    CLeafEffect& leaf = m_layers->leaf;
    leaf.Start(1, &m_back, 0, &m_mask, 0.0f);
    CFallingObject* obj = ParticlesOf<CFallingObject>(leaf).at(0);
    ASSERT_LT(obj->SpriteIndex(), 3);
    const auto& info = CFallingObject::kSpriteTable[obj->SpriteIndex()];
    const int32_t firstFrame = obj->Frame();
    int32_t angle = obj->Angle();
    // Leaves move every frame; the frame advances when the tick passes the delay.
    const int32_t firstChange = info.delay + 1 - obj->Tick();
    for (int32_t u = 1; u <= firstChange + info.delay + 1; ++u) {
        Frame(1);
        angle = (angle + obj->AngularSpeed()) & 1023;
        ASSERT_EQ(obj->Angle(), angle);
        int32_t expected = firstFrame;
        if (u >= firstChange) expected = (expected + 1) % info.frames;
        if (u >= firstChange + info.delay + 1) expected = (expected + 1) % info.frames;
        ASSERT_EQ(obj->Frame(), expected) << "update " << u;
    }
    EXPECT_EQ(obj->Visible(), 1);
    const int32_t n = obj->Scale() / 12;
    EXPECT_EQ(obj->DrawSize(), n < 1 ? 2 : n);
    EXPECT_EQ(obj->Zoom(), float((obj->DrawSize() * 1024) / info.width));
}

TEST_F(WeatherTest, LeafKindOutsideTheSpritesIsClamped) {
    AddPictures();
    CLeafEffect& leaf = m_layers->leaf;
    const struct {
        int32_t kind, expected;
    } cases[] = {{-1, 0}, {3, 2}, {INT_MIN, 0}, {INT_MAX, 2}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        leaf.Start(20, &m_back, c.kind, &m_mask, 0.0f);
        EXPECT_EQ(leaf.Kind(), c.expected);
        for (CFallingObject* o : ParticlesOf<CFallingObject>(leaf)) {
            EXPECT_GE(o->SpriteIndex(), c.expected * 3);
            EXPECT_LT(o->SpriteIndex(), c.expected * 3 + 3);
        }
        Frame(1);
        leaf.Stop();
    }
}

TEST_F(WeatherTest, MissingPicturesAreLoggedAndDrawNothing) {
    // No archive and no loose files: the layers run on without their pictures.
    m_layers->snow.Start(20, &m_back, "nothere.bmp", &m_mask, 0.0f);
    EXPECT_NE(ErrorLog().LastMessage().find("nothere.bmp"), std::string::npos);
    m_layers->leaf.Start(20, &m_back, 2, &m_mask, 0.0f);
    EXPECT_NE(ErrorLog().LastMessage().find("chaha02.bmp"), std::string::npos);
    for (int i = 0; i < 40; ++i) Frame(32);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(Pixel(x, y), 0u);
    EXPECT_EQ(m_layers->snow.ParticleCount(), 20);
    // No mask plane at all protects nothing.
    m_layers->rain.Start(50, &m_back, nullptr, 10.0f);
    for (int i = 0; i < 20; ++i) Frame(64);
    EXPECT_TRUE(m_layers->rain.Running());
}

}  // namespace
