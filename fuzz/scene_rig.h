// The running story of the scene and restore targets, as the main game task drives it: the
// script engine answers each statement and the scene composer carries out the scene commands on
// 32 x 24 surfaces, with pictures from a real archive, the transitions and the weather layers
// on the virtual clock, and the character tables loaded. Made fresh for every input, except
// the drawing device, the archive and the tables, which only the rig writes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "task/kvt_window.h"
#include "archive/archive.h"
#include "archive/archive_writer.h"
#include "effects/effect_link.h"
#include "effects/transitions.h"
#include "effects/weather_effects.h"
#include "fuzz_file.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/direct_draw_surface.h"
#include "gfx/effect_tables.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "script/entry_source.h"
#include "script/scene_composer.h"
#include "script/script_data.h"
#include "support/bmp_writer.h"
#include "task/task_manager.h"

using namespace tessaroy;

class SceneRig {
public:
    static constexpr int32_t kW = 32, kH = 24;

    SceneRig() {
        static const bool once = [] {
            SetMessageBoxMode(MessageBoxMode::kHeadless);
            CDirectDrawManager& dd = DirectDrawManager();
            dd.Reset();
            dd.SetScreenFormat(kPixelFormat8888);
            if (dd.Init(nullptr, 0) != 0 || dd.CreatePrimary(Primary()) != 0) __builtin_trap();
            SetCurrentClock(&Clock());
            if (GetEffectTables().Build(kW, kH, "") != 0) __builtin_trap();
            OpenPictures();
            return true;
        }();
        (void)once;
        if (m_dst.Create(kW, kH) != 0) __builtin_trap();
        TransitionContext tc;
        tc.tasks = &m_tasks;
        tc.listeners = &m_listeners;
        tc.setRunning = [this](int32_t r) { m_running = r; };
        tc.pictures = [] { return &Pictures(); };
        m_transitions = std::make_unique<CTransitions>(tc);
        WeatherContext wc;
        wc.tasks = &m_tasks;
        wc.backBuffer = [this] { return &m_dst; };
        wc.transitionRunning = [this] { return m_running; };
        wc.setTransitionRunning = [this](int32_t r) { m_running = r; };
        wc.pictures = tc.pictures;
        m_weather = std::make_unique<CWeatherLayers>(wc);
        if (!composer.Init(kW, kH)) __builtin_trap();
        SceneContext sc;
        sc.pictures = tc.pictures;
        sc.transitions = m_transitions.get();
        sc.destination = &m_dst;
        sc.waiter = &m_waiter;
        sc.setTransitionRunning = [this](int32_t r) { m_running = r; };
        sc.weather = m_weather.get();
        composer.SetContext(sc);
        data.SetScriptSource(&source);
        data.Characters().LoadBases(Bytes("ch01,front,ch01.bmp\r\nch01,calm,wide.bmp\r\n"
                                          "ch02,front,half.bmp\r\n"));
        data.Characters().LoadParts(Bytes("ch01,front,smile,red.bmp,4,3\r\n"
                                          "ch01,front,plain,NULL,0,0\r\n"
                                          "ch01,calm,smile,half.bmp,-3,20\r\n"
                                          "ch02,front,eyes,blue.bmp,30,22\r\n"));
    }
    ~SceneRig() {
        m_tasks.KillAll();
        composer.Release();
    }

    // Runs up to `limit` statements from the current position as the main game task does,
    // with a frame of the tasks after each command that pauses.
    void Play(int limit) {
        for (int i = 0; i < limit; ++i) {
            const StepResult r = data.ClassifyStatement();
            if (r == StepResult::kEnd) break;
            if (r == StepResult::kNothing || r == StepResult::kIgnored ||
                r == StepResult::kName || r == StepResult::kJumped)
                continue;
            composer.ExecuteCommand(data);
            if (r == StepResult::kLayers) composer.AfterLayerChange(data.State());
            if (r != StepResult::kExecute) Frames(2);
        }
        Frames(4);
    }
    // Frames of the main loop, 40 ms apart; a running transition is skipped after the first.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Clock().Advance(40);
            m_tasks.RunPhase(0);
            m_tasks.RunPhase(1);
            m_tasks.EndFrame();
        }
    }

    CMemoryEntrySource source;
    CScriptData data;
    CSceneComposer composer;

private:
    static std::vector<uint8_t> Bytes(std::string_view text) {
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    static BmpPicture Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, int alpha) {
        BmpPicture p(w, h, alpha >= 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                p.SetPixel(x, y, r, g, b);
                if (alpha >= 0) p.SetAlpha(x, y, uint8_t(alpha + x * 9));
            }
        return p;
    }
    static VirtualClock& Clock() {
        static VirtualClock clock{5000};
        return clock;
    }
    static CDirectDrawSurface& Primary() {
        static CDirectDrawSurface primary;
        return primary;
    }
    static CArchive& Pictures() {
        static CArchive archive;
        return archive;
    }
    // The pictures scripts can name: backgrounds, characters with and without alpha, a mask
    // smaller than the scene, the snow flake, gradients for the image transitions.
    static void OpenPictures() {
        std::vector<ArchiveEntryData> entries = {
            {"bg.bmp", WriteBmp(MakePatternPicture(kW, kH, false))},
            {"wide.bmp", WriteBmp(MakePatternPicture(2 * kW, kH + 3, true))},
            {"ch01.bmp", WriteBmp(Solid(12, 20, 200, 40, 10, -1))},
            {"red.bmp", WriteBmp(Solid(6, 6, 255, 0, 0, -1))},
            {"blue.bmp", WriteBmp(Solid(8, 8, 0, 0, 255, -1))},
            {"half.bmp", WriteBmp(Solid(6, 5, 0, 200, 0, 128))},
            {"mask.bmp", WriteBmp(Solid(10, 8, 90, 90, 90, -1))},
            {"yuki.bmp", WriteBmp(Solid(2, 2, 255, 255, 255, 200))},
            {"grad.bmp", WriteBmp(MakePatternPicture(kW, kH, false))},
            {"bad.bmp", {'B', 'M', 1, 2, 3}},
        };
        const std::vector<uint8_t> bytes = PackArchive(entries);
        const std::string path = FuzzFilePath("scene", ".arc");
        if (!WriteFuzzFile(path, bytes.data(), bytes.size())) __builtin_trap();
        Pictures().SetKey(kArchiveKey);
        if (Pictures().Open(path) != 1) __builtin_trap();
    }

    CDirectDrawSurface m_dst;
    CTaskManager m_tasks;
    CListenerList m_listeners;
    CEffectLink m_waiter;
    int32_t m_running = 0;
    std::unique_ptr<CTransitions> m_transitions;
    std::unique_ptr<CWeatherLayers> m_weather;
};
