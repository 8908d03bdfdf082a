// The whole story runner in one process, without a window: the main game task with its scene
// composer and message window, the transitions and weather, the glyph renderer and a picture
// archive, on the virtual clock and an 800 x 600 back buffer. A script of the caller's is the
// story's first script; frames run the task list as the main loop does, and the player's
// clicks and keys are sent to the task as window messages. With sound, the script's eight
// channels play from a small sound archive ("bgm.wav", "se.wav", "voice.wav") on a capture
// device that hears each frame. Shared by the story and restore_game fuzz targets and the story
// benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_format.h"
#include "archive/archive_writer.h"
#include "effects/transitions.h"
#include "effects/weather_effects.h"
#include "fuzz_file.h"
#include "game/game_main.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/direct_draw_surface.h"
#include "gfx/effect_tables.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "sound/sound_channels.h"
#include "sound/sound_manager.h"
#include "support/bmp_writer.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"
#include "text/page_appender.h"
#include "text/text_draw.h"

namespace tessaroy {

class StoryRig {
public:
    static constexpr int32_t kW = 800, kH = 600;

    // script: the bytes of "main.txt"; more: of "more.txt" (for jumps).
    explicit StoryRig(std::vector<uint8_t> script, std::vector<uint8_t> more = {},
                      bool withSound = false) {
        static const bool once = [] {
            SetMessageBoxMode(MessageBoxMode::kHeadless);
            CDirectDrawManager& dd = DirectDrawManager();
            dd.Reset();
            dd.SetScreenFormat(kPixelFormat8888);
            if (dd.Init(nullptr, 0) != 0 || dd.CreatePrimary(Primary()) != 0) __builtin_trap();
            SetCurrentClock(&Clock());
            if (GetEffectTables().Build(kW, kH, "") != 0) __builtin_trap();
            OpenPictures();
            dd.SetPictureArchive(&Pictures());
            (void)Renderer().Init();  // without fonts the pages have no ink; the story still runs
            return true;
        }();
        (void)once;
        if (m_backBuffer.Create(kW, kH) != 0) __builtin_trap();
        TransitionContext tc;
        tc.tasks = &m_tasks;
        tc.listeners = &m_listeners;
        tc.setRunning = [this](int32_t r) { m_running = r; };
        tc.pictures = [] { return &Pictures(); };
        m_transitions = std::make_unique<CTransitions>(tc);
        WeatherContext wc;
        wc.tasks = &m_tasks;
        wc.backBuffer = [this] { return &m_backBuffer; };
        wc.transitionRunning = [this] { return m_running; };
        wc.setTransitionRunning = [this](int32_t r) { m_running = r; };
        wc.pictures = tc.pictures;
        m_weather = std::make_unique<CWeatherLayers>(wc);
        m_source.Add("main.txt", std::move(script));
        if (!more.empty()) m_source.Add("more.txt", std::move(more));
        m_source.Add("num.csv", std::string("name,initial,min,max\r\ng_scene_mode,0,0,1\r\n"
                                            "g_scene_no,0,0,9\r\nG_end,0,0,9\r\nn,0,0,99\r\n"));
        for (const char* table :
             {"iconlist.csv", "name_plate.csv", "bgm.csv", "scene.csv", "cg.csv"})
            m_source.Add(table, std::string("\r\n"));
        data.SetScriptSource(&m_source);
        // The end of a story saves the system data: into a folder of this process's own.
        data.SetDataRoot(FuzzFilePath("story", "_data/"));
        (void)data.LoadDataTables();  // the tables the script does not need only warn
        InstallPageAppender(data);
        GameMainContext c;
        c.tasks = &m_tasks;
        c.listeners = &m_listeners;
        c.data = &data;
        c.transitions = m_transitions.get();
        c.weather = m_weather.get();
        c.renderer = &Renderer();
        c.pictures = [] { return &Pictures(); };
        c.backBuffer = [this] { return &m_backBuffer; };
        c.setTransitionRunning = [this](int32_t r) { m_running = r; };
        c.mousePos = [] { return std::pair<int32_t, int32_t>{400, 500}; };
        c.startTitle = [this](bool) { ended = true; };
        if (withSound) {
            Sound& sound = TheSound();
            CArchive* a = &sound.archive;
            m_channels.Bind(&sound.manager, &m_tasks, SoundArchives{a, a, a, a});
            c.channels = &m_channels;
            m_capture = sound.capture;
        }
        game = std::make_unique<CGameMain>(std::move(c));
        game->SetSceneMode(0, 0);
        game->StartStory("main.txt");
        game->Begin();
    }
    ~StoryRig() {
        game.reset();
        for (int32_t i = 0; i < kScriptSoundChannels; ++i) m_channels[i].Stop();
        m_tasks.KillAll();
    }

    // One frame of the main loop, 33 ms after the last.
    void Frame() {
        if (m_capture) (void)m_capture->Capture(735);  // 33 ms at 22,050 Hz
        Clock().Advance(33);
        m_tasks.RunPhase(0);
        m_tasks.RunPhase(1);
        m_tasks.EndFrame();
    }
    void Click() { (void)game->WndProc(nullptr, WM_LBUTTONUP, 0, 400 | 500 << 16); }
    void KeyUp(uint32_t key) { (void)game->WndProc(nullptr, WM_KEYUP, key, 0); }

    CScriptData data;
    std::unique_ptr<CGameMain> game;
    bool ended = false;

private:
    struct Sound {
        CSoundManager manager;
        CaptureAudioOutput* capture = nullptr;
        CArchive archive;
    };
    // Made once: the device on the virtual clock and the archive of three short sounds.
    static Sound& TheSound() {
        static Sound* sound = [] {
            auto* s = new Sound;
            TimerService::ResetGlobal();
            TimerService::Global();
            auto output = std::make_unique<CaptureAudioOutput>();
            s->capture = output.get();
            if (s->manager.InitWith(std::move(output)) != 0) __builtin_trap();
            const std::vector<ArchiveEntryData> entries = {{"bgm.wav", Wave(22050, 440)},
                                                           {"se.wav", Wave(2205, 880)},
                                                           {"voice.wav", Wave(11025, 220)}};
            const std::vector<uint8_t> bytes = PackArchive(entries);
            const std::string path = FuzzFilePath("story_sound", ".arc");
            if (!WriteFuzzFile(path, bytes.data(), bytes.size())) __builtin_trap();
            s->archive.SetKey(kArchiveKey);
            if (s->archive.Open(path) != 1) __builtin_trap();
            return s;
        }();
        return *sound;
    }
    // A mono 16-bit RIFF WAVE at 22,050 Hz: `frames` frames of a square wave.
    static std::vector<uint8_t> Wave(uint32_t frames, uint32_t hz) {
        std::vector<uint8_t> w;
        auto u32 = [&w](uint32_t v) {
            for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i)));
        };
        auto u16 = [&w](uint16_t v) {
            w.push_back(uint8_t(v));
            w.push_back(uint8_t(v >> 8));
        };
        w.insert(w.end(), {'R', 'I', 'F', 'F'});
        u32(36 + 2 * frames);
        w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        u32(16);
        u16(1);
        u16(1);
        u32(22050);
        u32(44100);
        u16(2);
        u16(16);
        w.insert(w.end(), {'d', 'a', 't', 'a'});
        u32(2 * frames);
        for (uint32_t i = 0; i < frames; ++i) u16((i * hz * 2 / 22050) % 2 ? 0x2000 : 0xE000);
        return w;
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
    static CTextDraw& Renderer() {
        static CTextDraw renderer;
        return renderer;
    }
    static BmpPicture Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, int alpha) {
        BmpPicture p(w, h, alpha >= 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                p.SetPixel(x, y, r, g, b);
                if (alpha >= 0) p.SetAlpha(x, y, uint8_t(alpha + x));
            }
        return p;
    }
    // A background, characters with alpha, a window picture, the system pictures, a broken one.
    static void OpenPictures() {
        std::vector<ArchiveEntryData> entries = {
            {"bg.bmp", WriteBmp(MakePatternPicture(kW, kH, false))},
            {"ch.bmp", WriteBmp(Solid(200, 400, 200, 40, 10, 100))},
            {"win.bmp", WriteBmp(Solid(800, 180, 20, 20, 60, 160))},
            {"system.bmp", WriteBmp(Solid(96, 200, 255, 255, 255, 200))},
            {"namechip.bmp", WriteBmp(Solid(220, 60, 90, 90, 200, 220))},
            {"sys001.bmp", WriteBmp(Solid(800, 760, 40, 40, 90, 120))},
            {"bad.bmp", {'B', 'M', 1, 2, 3}},
        };
        const std::vector<uint8_t> bytes = PackArchive(entries);
        const std::string path = FuzzFilePath("story", ".arc");
        if (!WriteFuzzFile(path, bytes.data(), bytes.size())) __builtin_trap();
        Pictures().SetKey(kArchiveKey);
        if (Pictures().Open(path) != 1) __builtin_trap();
    }

    CDirectDrawSurface m_backBuffer;
    CTaskManager m_tasks;
    CListenerList m_listeners;
    int32_t m_running = 0;
    CMemoryEntrySource m_source;
    std::unique_ptr<CTransitions> m_transitions;
    std::unique_ptr<CWeatherLayers> m_weather;
    CScriptSoundChannels m_channels;
    CaptureAudioOutput* m_capture = nullptr;
};

}  // namespace tessaroy
