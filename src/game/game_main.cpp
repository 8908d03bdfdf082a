// The main game task: its frame logic, its drawing, its input and the story's start and end.
#include "game/game_main.h"

#include <algorithm>
#include <cstring>

#include "core/error_log.h"
#include "core/sjis.h"
#include "effects/surface_ops.h"
#include "effects/transitions.h"
#include "effects/weather_effects.h"
#include "persist/system_file.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "script/script_data.h"
#include "sound/sound_channels.h"
#include "task/kvt_window.h"
#include "task/msg_listener.h"
#include "task/task_manager.h"
#include "text/text_draw.h"

namespace tessaroy {

namespace {

// The rate outside skipping: skipping asks for 0, and StopSkipAndAuto puts this value back.
constexpr int32_t kFrameFps = 30;

// Copies only the area both surfaces share, from the top left corner, so pictures of different
// sizes never reach past either edge. A surface without storage makes it do nothing, which lets
// callers pass images whose creation may have failed.
void CopySurface(CDirectDrawSurface& dst, CDirectDrawSurface& src) {
    if (!dst.HasSurface() || !src.HasSurface()) return;
    Blt(dst, 0, 0, std::min(dst.Width(), src.Width()), std::min(dst.Height(), src.Height()), src, 0,
        0, kBlendOpaque);
}

// The old picture is released first, so a failed load does not leave the picture of an earlier
// story in place. Load reports success with 0; a failure is logged and the game runs on.
bool LoadPicture(CDirectDrawSurface& s, const char* name) {
    s.Release();
    if (s.Load(name) == 0) return true;
    ErrorLog().Printf("CGameMain: the picture %s cannot be read", name);
    return false;
}

}  // namespace

// ---- timers ----

void CGameMain::Timer::Start(uint32_t ms) {
    active = true;
    start = GetTime();
    duration = ms;
}

// One-shot: it answers true once and then counts as stopped until the next Start. The time must be
// exceeded, not just reached: started at 1000 with 100 ms, it is still running at 1100 and expires
// at 1101. A stopped timer answers false.
bool CGameMain::Timer::Expired() {
    // The unsigned difference stays right across the wrap of the millisecond clock.
    if (!active || GetTime() - start <= duration) return false;
    active = false;
    start = duration = 0;
    return true;
}

// ---- life ----

CGameMain::CGameMain(GameMainContext context) : m_ctx(std::move(context)) {
    SetName("CGameMain::EventProc");
    SetProc(0, &CGameMain::DrawFrame);
    SetProc(1, &CGameMain::Logic);
    SceneContext scene;
    scene.pictures = m_ctx.pictures;
    scene.transitions = m_ctx.transitions;
    scene.destination = BackBuffer();
    // The link is how an effect holds up the game: while it is busy, Logic and WndProc return
    // early, and Logic starts again once it is marked done.
    scene.waiter = &m_link;
    scene.setTransitionRunning = m_ctx.setTransitionRunning;
    scene.weather = m_ctx.weather;
    m_composer.SetContext(std::move(scene));
    CMesWinDraw::Wiring wiring;
    wiring.state = &m_ctx.data->State();
    wiring.system = &m_ctx.data->System();
    wiring.tables = &m_ctx.data->Tables();
    wiring.renderer = m_ctx.renderer;
    wiring.pool = &m_composer.Pool();
    wiring.screen = BackBuffer();
    wiring.systemPicture = &m_systemPicture;
    wiring.namePlates = &m_namePlates;
    wiring.framePicture = &m_framePicture;
    // False while the windows are hidden, during hidden skipping and during the fade between
    // hidden and shown windows (effect state 3).
    wiring.showingGame = [this] {
        return !m_ended && m_windowsShown && !m_hiddenSkip && m_effectState != 3;
    };
    m_windows.SetWiring(std::move(wiring));
    AddPresenters();
}

CGameMain::~CGameMain() = default;

CDirectDrawSurface* CGameMain::BackBuffer() const {
    return m_ctx.backBuffer ? m_ctx.backBuffer() : nullptr;
}

// A killed task can still stand in the list, so membership alone does not count as running.
bool CGameMain::InTaskList() const {
    return m_ctx.tasks && m_ctx.tasks->HasTask(const_cast<CGameMain*>(this)) && !Killed();
}

bool CGameMain::AutoMode() const {
    return m_ctx.data->System().autoAdvance != 0;
}

// The remainder keeps a number past the last window inside the arrays indexed with it, such as the
// pages and m_revealStart.
int32_t CGameMain::CurrentWindow() const {
    return int32_t(m_ctx.data->State().currentWindow % kWindowCount);
}

bool CGameMain::TextSurfaceReady() const {
    const CDirectDrawSurface* text = m_windows.TextSurface(CurrentWindow());
    return text && text->HasSurface();
}

// Mode 1 is a list of text choices, mode 2 a choice by places on a mask picture. Any value but 0
// keeps Logic from running the script.
bool CGameMain::ChoiceOpen() const {
    return m_ctx.data->State().choiceMode != 0;
}

bool CGameMain::WeatherRunning() const {
    CWeatherLayers* w = m_ctx.weather;
    return w && (w->rain.Running() || w->snow.Running() || w->leaf.Running());
}

// Channels from 5 up are the ones a click silences when it leaves a page; auto mode waits for them
// before it starts its timer.
bool CGameMain::VoicePlaying() {
    if (!m_ctx.channels) return false;
    for (int32_t i = 5; i < kScriptSoundChannels; ++i)
        if ((*m_ctx.channels)[i].IsPlaying()) return true;
    return false;
}

void CGameMain::SetFrameRate(uint32_t fps) {
    if (m_ctx.setFrameRate) m_ctx.setFrameRate(fps);
}

// Undoes what EndStory left behind: the removed mark, the killed state, the ended flag and above
// all the busy link, which would make Logic and WndProc return at once. The HasTask tests keep
// this task and its windows from being entered twice when Begin is called again.
void CGameMain::Begin() {
    if (m_ctx.listeners) m_ctx.listeners->Register(this, 0);
    SetRemoved(0);
    if (m_ctx.tasks && !m_ctx.tasks->HasTask(this)) m_ctx.tasks->AddTask(this, kPriority);
    Revive();
    m_link.SetBusy(0);
    m_link.SetDone(0);
    m_effectState = 0;
    m_ended = false;
    SetFrameRate(kFrameFps);
    if (m_ctx.tasks && !m_ctx.tasks->HasTask(&m_windows))
        m_ctx.tasks->AddTask(&m_windows, CMesWinDraw::kPriority);
    m_windows.SetSuspend(0);
    m_redraw = true;
}

// The script variable knows just 0 or 1, while m_sceneMode keeps the full value: mode 2 stores 1
// for the script and 2 here. A mode other than 0 refuses saving and loading and makes EndStory
// return to the gallery instead of the title.
void CGameMain::SetSceneMode(int32_t mode, int32_t number) {
    VariableStore& vars = m_ctx.data->Vars();
    (void)vars.SetVar("g_scene_mode", mode == 0 ? 0 : 1);  // a table without them keeps none
    (void)vars.SetVar("g_scene_no", number);
    m_sceneMode = mode;
    if (m_ctx.sceneModeChanged) m_ctx.sceneModeChanged(mode);
}

void CGameMain::SetUpSystemLayers() {
    ScriptState& s = m_ctx.data->State();
    for (LayerRecord& l : s.systemLayers) m_composer.ClearLayer(l);
    CreateWindowLayers(s, m_composer, &m_ctx.data->System());
    // Until a scene names its background the layers refer to nothing.
    for (LayerSet& set : s.layerSets) {
        LayerRecord& bg = set.layers[0];
        m_composer.ClearLayer(bg);
        bg.width = 800;
        bg.height = 180;
        bg.present = 0;
    }
}

// Brings back the pictures of the window layers from their saved records. Loading or colouring
// writes into the record, so a copy is taken first and written back afterwards, with nothing but
// the new slot kept from the load.
void CGameMain::RestoreWindowLayers() {
    ScriptState& s = m_ctx.data->State();
    for (int32_t i = 0; i < kSystemLayerCount; ++i) {
        LayerRecord& layer = s.systemLayers[i];
        if (!layer.present) {
            layer.slot = -1;
            continue;
        }
        // The pictures come back; place, size, visibility and order stay as they were saved.
        const LayerRecord saved = layer;
        layer.slot = -1;
        const std::string name(FieldText(saved.name));
        if (!name.empty()) {
            m_composer.LoadLayer(layer, name, m_ctx.data);
        } else {
            // A layer without a picture name is a plain coloured area. Its last value is 0 for the
            // text layers, 128 for the highlight bar and 255 for the others, and the bar has a
            // size of its own.
            const bool text = i >= kTextEntry && i < kTextEntry + kWindowCount;
            const bool bar = i == kHighlightEntry;
            m_composer.ColourLayer(layer, bar ? kHighlightWidth : kWindowPictureWidth,
                                   bar ? kHighlightHeight : kWindowPictureHeight, saved.r, saved.g,
                                   saved.b,
                                   text  ? 0
                                   : bar ? 128
                                         : 255);
        }
        // The slot belongs to the picture just loaded; the saved slot number must not come back
        // with the other saved fields.
        const int32_t slot = layer.slot;
        layer = saved;
        layer.slot = slot;
    }
    SortWindowLayers(s);
}

// The order matters. ResetGameMain releases the composer, so the system layers are set up after
// it, and RestoreScene reads those layers, so it comes last. When the script cannot be loaded the
// scene is still set up, and the caller learns of the failure from the result.
bool CGameMain::StartStory(const std::string& script) {
    CScriptData& data = *m_ctx.data;
    data.ResetForNewStory();
    const bool loaded = data.LoadScript(script) != 0;
    if (!loaded) ErrorLog().Printf("CGameMain: the story %s cannot be started", script.c_str());
    ResetGameMain();
    SetUpSystemLayers();
    RestoreScene();
    // RestoreScene leaves the page waiting for a click, as a loaded game needs. A new story has no
    // page yet, so the flag is cleared and Logic goes straight to the first statement.
    m_textPending = false;
    return loaded;
}

// Expects the story data to be filled already. SetUpSystemLayers is left out on purpose, because
// it would clear the layer records that were loaded; the page then waits for a click as
// RestoreScene leaves it.
void CGameMain::ContinueLoaded() {
    ResetGameMain();
    RestoreScene();
}

// Releases the pictures and stops sounds, weather, timers and requests, but leaves the story data
// alone apart from the auto setting, which StopSkipAndAuto turns off. EndStory therefore saves the
// system data before it calls this.
void CGameMain::ResetGameMain() {
    m_composer.Release();
    m_systemPicture.Release();
    m_namePlates.Release();
    m_framePicture.Release();
    m_partsImage.Release();
    if (m_ctx.channels)
        for (int32_t i = 0; i < kScriptSoundChannels; ++i) (*m_ctx.channels)[i].Stop();
    if (m_ctx.weather) {
        m_ctx.weather->rain.Stop();
        m_ctx.weather->snow.Stop();
        m_ctx.weather->leaf.Stop();
    }
    m_textPending = false;
    m_clickRequested = m_hideRequested = m_backlogRequested = false;
    m_effectState = 0;
    m_hover = -1;
    m_keyMove = 0;
    (void)StopSkipAndAuto();  // nothing asked: both only end here
    // StopSkipAndAuto returns as soon as it has ended auto mode, so the skip flags are cleared
    // here as well.
    m_hiddenSkip = false;
    m_skip = false;
    m_windowsShown = true;
    m_pendingCommand = 0;
    m_pendingFlag = false;
    m_waitTimer.Stop();
    m_autoTimer.Stop();
    m_timedWait = 0;
    m_revealMode = 0;
    m_revealStepDue = false;
    m_windows.ResetReveals();
}

// Rebuilds pictures, windows, choices, weather and sound from the script state alone, so a new
// story and a loaded one share it. It expects ResetGameMain to have run. Missing pictures or
// memory are logged and the rest is still restored.
void CGameMain::RestoreScene() {
    CScriptData& data = *m_ctx.data;
    ScriptState& s = data.State();
    if (!m_composer.Init()) ErrorLog().Printf("CGameMain: no memory for the scene images");
    for (CDirectDrawSurface* img : {&m_composer.SceneImage(), &m_composer.PreviousImage()})
        if (img->HasSurface()) Fill(*img, 0, 0, img->Width(), img->Height(), 128, 128, 128);
    if (m_partsImage.HasSurface() || m_partsImage.Create(800, 600) == 0)
        Fill(m_partsImage, 0, 0, 800, 600, 0, 0, 0);
    LoadPicture(m_systemPicture, "system.bmp");
    LoadPicture(m_namePlates, "namechip.bmp");
    LoadPicture(m_framePicture, "sys001.bmp");
    m_composer.SetHiddenSkip(m_hiddenSkip);
    m_composer.RestoreScene(s);
    RestoreWindowLayers();
    for (int32_t w = 0; w < kWindowCount; ++w)
        if (m_windows.AttachWindow(w) != 0)
            ErrorLog().Printf("CGameMain: no memory for the text of window %d", int(w));
    // Choices open when the game was saved are open again.
    if (s.choiceMode == 1) {
        // When no choice could be opened the mode goes back to 0. Left at 1 or 2, it would hold
        // the script at a choice that nobody can make.
        const int32_t shown = m_ctx.choices.openText ? m_ctx.choices.openText(data) : 0;
        s.choiceMode = shown > 0 ? 1 : 0;
    } else if (s.choiceMode == 2) {
        const int32_t active = m_ctx.choices.openMask ? m_ctx.choices.openMask(data) : 0;
        s.choiceMode = active > 0 ? 2 : 0;
    }
    m_windows.RebuildWindows(s.choiceMode == 1, true);
    if (CWeatherLayers* layers = m_ctx.weather) {
        const WeatherState& w = s.weather;
        CDirectDrawSurface* dst = BackBuffer();
        // The plane belongs to the composer's mask image; the layers get a pointer to it, not a
        // picture of their own.
        const CAlphaPlane* mask = &m_composer.WeatherMaskImage().AlphaPlane();
        // The layers start with 120 particles and get their saved power further down, once camera,
        // speed and wind are set. View 0 belongs to rain, 1 to snow and 2 to leaves. Leaves get no
        // speed, since they move every frame and not at an interval.
        if (w.rainOn) layers->rain.Start(120, dst, mask, 0.0f);
        if (w.snowOn) {
            const std::string image(FieldText(w.snowImage));
            layers->snow.Start(120, dst, image.empty() ? "yuki.bmp" : image, mask, 0.0f);
        }
        if (w.leafOn) layers->leaf.Start(120, dst, 0, mask, 0.0f);
        CWeatherEffect* all[3] = {&layers->rain, &layers->snow, &layers->leaf};
        for (int32_t i = 0; i < 3; ++i) {
            const WeatherView& v = w.views[i];
            all[i]->SetCameraPosition(float(v.cameraPosition[0]), float(v.cameraPosition[1]),
                                      float(v.cameraPosition[2]));
            all[i]->SetCameraDirection(v.cameraDirection[0], v.cameraDirection[1],
                                       v.cameraDirection[2]);
        }
        layers->rain.SetSpeed(w.rainSpeed);
        layers->snow.SetSpeed(w.snowSpeed);
        layers->snow.SetWind(float(w.views[1].windDirection[0]), float(w.views[1].windDirection[1]),
                             float(w.views[1].windDirection[2]));
        layers->leaf.SetWind(float(w.views[2].windDirection[0]), float(w.views[2].windDirection[1]),
                             float(w.views[2].windDirection[2]));
        if (w.rainOn) layers->rain.SetPower(w.rainPower);
        if (w.snowOn) layers->snow.SetPower(w.snowPower);
        if (w.leafOn) layers->leaf.SetPower(w.leafPower);
    }
    if (m_ctx.channels) {
        const SystemData& sys = data.System();
        for (int32_t i = 0; i < kScriptSoundChannels; ++i) {
            const SoundRecord& r = s.sounds[i];
            const std::string name(FieldText(r.fileName));
            // An empty file name means the channel had no sound, so it is passed over.
            if (name.empty()) continue;
            CSoundChannel& ch = (*m_ctx.channels)[i];
            const int32_t group = ScriptSoundChannelGroup(i);
            const int32_t step = group == kSoundGroupMusic     ? sys.bgmVolume
                                 : group == kSoundGroupEffects ? sys.seVolume
                                                               : sys.voiceVolume;
            // The volume is set before the sound starts, so that it does not begin at the level of
            // the channel's former use.
            ch.ApplyVolume(CSoundChannel::VolumeFromStep(step));
            // A looping sound plays again at once; any other is loaded but stays silent.
            if (r.pendingLoop == 1)
                (void)ch.Play(CSoundChannel::kStream, name, 1);  // a missing file stays silent
            else
                (void)ch.Load(CSoundChannel::kStream, name);
        }
    }
    ApplyOptions();
    // The restored page waits for a click before the script goes on.
    m_textPending = true;
    if (m_ctx.controls.clearBacklog) m_ctx.controls.clearBacklog();
    m_redraw = true;
}

// Ends the story and hands over to the gallery or the title. The ended flag stops drawing, logic
// and input from here on, also for a caller still inside the statement loop. System data and read
// flags are written before ResetGameMain, which turns auto mode off in the same system data.
void CGameMain::EndStory(bool atMenu) {
    SetRemoved(1);
    Kill();
    m_ended = true;
    m_link.SetBusy(1);
    m_effectState = 1;
    if (!SaveSystemData(m_ctx.data->System(), m_ctx.data->Vars(), m_ctx.data->DataRoot()))
        ErrorLog().Printf("CGameMain: the system data could not be saved");
    if (m_ctx.saveReadFlags) m_ctx.saveReadFlags();
    ResetGameMain();
    m_windows.Kill();
    if (m_sceneMode != 0) {
        if (m_ctx.returnToGallery) m_ctx.returnToGallery(m_link);
        return;
    }
    if (m_ctx.startTitle) m_ctx.startTitle(atMenu);
}

// Takes over changed settings: the windows are rebuilt only while the game is running in the task
// list, the sound channels in any case. Steps and mutes are both passed in the order music,
// effects, voice.
void CGameMain::ApplyOptions() {
    if (InTaskList())
        m_windows.RebuildWindows(ChoiceOpen() && m_ctx.data->State().choiceMode == 1,
                                 m_ctx.pageWasRead && m_ctx.pageWasRead());
    if (m_ctx.channels) {
        const SystemData& s = m_ctx.data->System();
        const int32_t steps[3] = {s.bgmVolume, s.seVolume, s.voiceVolume};
        const int32_t mutes[3] = {s.bgmMute, s.seMute, s.voiceMute};
        m_ctx.channels->ApplyOptions(steps, mutes);
    }
    m_redraw = true;
}

// Holds one command until Logic is next free to run it. A later request replaces an earlier one,
// and code 0 withdraws it.
void CGameMain::RequestCommand(int32_t code) {
    m_pendingCommand = code;
    m_pendingFlag = code != 0;
}

// Answers true when neither mode was on, so the caller may act on the input. Otherwise the input
// is used up by ending the mode: a click during auto mode turns auto off and does not also turn
// the page. Auto mode is tested first, and one call ends one of the two.
bool CGameMain::StopSkipAndAuto() {
    SystemData& sys = m_ctx.data->System();
    if (sys.autoAdvance != 0) {
        sys.autoAdvance = 0;
        m_autoTimer.Stop();
        return false;
    }
    if (!m_skip && !m_hiddenSkip) return true;
    SetFrameRate(kFrameFps);
    // The flag is remembered before it is cleared, and the composer is told that hiding is over
    // before its scene is restored.
    const bool hidden = m_hiddenSkip;
    m_skip = m_hiddenSkip = false;
    m_ctx.data->SetSkipActive(false);
    m_composer.SetHiddenSkip(false);
    if (hidden) {
        // Nothing was drawn while hidden: every picture and both scene images come back.
        ScriptState& s = m_ctx.data->State();
        m_composer.RestoreScene(s);
        m_windows.RebuildWindows(s.choiceMode == 1, true);
        m_redraw = true;
    }
    return false;
}

// ---- the statement loop ----

void CGameMain::RunScriptStep() {
    CScriptData& data = *m_ctx.data;
    // A script may run without ever pausing (a loop of jumps); the frame still ends, soon enough
    // that the window keeps answering (a real script pauses within a few hundred statements).
    constexpr int32_t kStatementsPerFrame = 10000;
    for (int32_t guard = 0; guard < kStatementsPerFrame; ++guard) {
        // Tested on every round, because a command that was just executed may have ended the
        // story.
        if (m_ended) return;
#if TESSAROY_DEBUG_TOOLS
        const uint32_t index = data.State().position;
#endif
        const StepResult r = data.ClassifyStatement();
#if TESSAROY_DEBUG_TOOLS
        if (m_ctx.statementRun) m_ctx.statementRun(index);
#endif
        switch (r) {
            case StepResult::kExecute:
                ExecuteCommand();
#if TESSAROY_DEBUG_TOOLS
                if (m_ctx.perCommandWait) {
                    // Makes the game wait after this command as it does after a complete page: the
                    // next click clears the flag and the loop goes on.
                    m_textPending = true;
                    m_revealMode = 0;
                    return;
                }
#endif
                continue;
            case StepResult::kEnd:
                EndStory(true);
                return;
            case StepResult::kClickWait:
            case StepResult::kTimedWait:
            case StepResult::kWindowImage:
            case StepResult::kSound:
            case StepResult::kLayers:
            case StepResult::kFrame:
            case StepResult::kRenderUpdate:
            case StepResult::kWindows:
            case StepResult::kChoice:
            case StepResult::kMaskChoice:
                ExecuteCommand();
                AfterStep(r);
                return;
            default:
                continue;
        }
    }
    data.ReportError("more than " + std::to_string(kStatementsPerFrame) +
                     " statements without a pause; the frame ends here");
}

void CGameMain::ExecuteCommand() {
    (void)m_presenters.Run(*m_ctx.data);  // commands without a presentation only change state
}

// Shows the page of the current window and remembers how far it was shown. With allowRead false,
// as for choices, the page is not offered for gradual reveal.
void CGameMain::ShowCurrentPage(bool allowRead) {
    const int32_t w = CurrentWindow();
    const MessagePage& page = m_ctx.data->State().pages[w];
    const bool read = m_ctx.pageWasRead && m_ctx.pageWasRead();
    // A page that grew since it was last shown reveals only what is new.
    const int32_t first = m_revealStart[w] <= page.cellCount ? m_revealStart[w] : 0;
    m_windows.ShowPage(w, first, allowRead ? 1 : 0, read, Skipping() || !allowRead);
    m_revealStart[w] = page.cellCount;
    m_redraw = true;
}

// Does what a pausing statement needs after it has run. For a page it starts the reveal and sets
// m_textPending, which keeps Logic from running further statements until a click, auto mode or a
// timer clears it.
void CGameMain::AfterStep(StepResult r) {
    CScriptData& data = *m_ctx.data;
    ScriptState& s = data.State();
    const SystemData& sys = data.System();
    if (m_ended) return;
    switch (r) {
        case StepResult::kClickWait:
        case StepResult::kTimedWait:
        case StepResult::kChoice: {
            const bool newPage = !(m_ctx.pageWasRead && m_ctx.pageWasRead());
            // Auto mode is left out of this test because StopSkipAndAuto would switch it off at
            // each unread page. A choice is left out as well: it does not end skipping here.
            if (r != StepResult::kChoice && sys.unreadSkip == 0 && newPage && !AutoMode())
                (void)StopSkipAndAuto();  // skipping stops at a page never read
            // Without a text surface there is nothing to wait for: m_textPending stays as it is,
            // and the story does not hang on an invisible page.
            if (!TextSurfaceReady()) return;
            if (r == StepResult::kChoice) {
                ShowCurrentPage(false);
                if (s.choiceMode == 1) {
                    m_textPending = true;
                    m_revealMode = 0;
                }
                return;
            }
            ShowCurrentPage(true);
            m_textPending = true;
            // Logic tests the sign of this value: above 0 the text is still being revealed, 0 asks
            // for the page to be completed now, and -1 means it is complete. Text speed 0 and
            // skipping pass over the gradual reveal.
            m_revealMode = 8;
            if (sys.textSpeed == 0 || Skipping()) m_revealMode = 0;
            m_autoTimer.Start(1000);
            // An empty page has nothing to reveal, so its timed wait begins at once. With text on
            // the page the wait begins in step 14 of Logic, when the page is complete; clearing
            // m_timedWait keeps it from starting twice.
            if (m_timedWait != 0 && s.pages[CurrentWindow()].cellCount == 0) {
                m_waitTimer.Start(m_timedWait);
                m_timedWait = 0;
            }
            return;
        }
        case StepResult::kWindowImage:
        case StepResult::kWindows:
            m_redraw = true;
            return;
        case StepResult::kLayers:
            m_composer.AfterLayerChange(s);
            return;
        case StepResult::kMaskChoice:
            return;
        default:
            return;
    }
}

// ---- phase 1: the logic ----

void CGameMain::Logic() {
    if (m_ended) return;
    CScriptData& data = *m_ctx.data;
    ScriptState& s = data.State();
    SystemData& sys = data.System();
    // 1. A transition, effect, movie or window fade runs until it reports its end.
    if (m_link.Done()) {
        m_link.SetDone(0);
        m_link.SetBusy(0);
        m_effectState = 0;
        m_composer.SetEffectRunning(0);
        m_redraw = true;
    }
    if (m_link.Busy()) return;
    // 2.
    if (m_pendingFlag) {
        RunPendingCommand();
        return;
    }
    // 3.
    if (m_backlogRequested) {
        m_backlogRequested = false;
        if (m_ctx.controls.openBacklog) m_ctx.controls.openBacklog();
        return;
    }
    // 4.
    if (m_ctx.channels) m_ctx.channels->UpdateMusicLowering(sys.lowerMusic, sys.bgmVolume);
    // 5. Hidden windows come back with a short fade on a click or Delete.
    if (!m_windowsShown) {
        if (m_clickRequested || m_hideRequested) {
            m_clickRequested = m_hideRequested = false;
            // The picture with windows is composed first, as it is the end of the fade; the bare
            // scene is its start.
            ComposeWithParts(m_partsImage);
            CrossWindows(m_composer.SceneImage(), m_partsImage);
            m_windowsShown = true;
        }
        return;
    }
    // 6.
    if (m_clickRequested) {
        m_clickRequested = false;
        if (s.sysLock != 0) {
            // Locked: the click is dropped.
        } else if (s.choiceMode == 1 && m_hover >= 0) {
            // The choices are the page: a click on one picks it even while it counts as shown.
            const int32_t picked = m_hover;
            m_hover = -1;
            m_textPending = false;
            // The next page in this window is a new one and has to be revealed from its first
            // cell.
            m_revealStart[CurrentWindow()] = 0;
            if (m_ctx.choices.pickText) m_ctx.choices.pickText(data, picked);
            s.choiceMode = 0;
            m_redraw = true;
            return;
        } else if (m_textPending) {
            // A click during the reveal completes the page; the next one leaves it and silences
            // the voice channels. Leaving clears m_textPending, so step 9 below can run the script
            // in the same frame.
            if (m_revealMode < 1) {
                m_textPending = false;
                if (m_ctx.channels)
                    for (int32_t i = 5; i < kScriptSoundChannels; ++i) (*m_ctx.channels)[i].Stop();
            } else {
                m_revealMode = 0;
                m_windows.RevealAll(CurrentWindow());
            }
        } else if (s.choiceMode == 2) {
            const auto [x, y] = m_ctx.mousePos ? m_ctx.mousePos() : std::pair<int32_t, int32_t>{};
            // A click outside the active places leaves the choice open. After a hit the script
            // goes on in the next frame.
            if (m_ctx.choices.pickMask && m_ctx.choices.pickMask(data, x, y)) s.choiceMode = 0;
            return;
        }
    }
    // 7.
    if (m_hideRequested) {
        m_hideRequested = false;
        // The request becomes a command, so the fade starts in the next frame through step 2.
        // While skipping it is dropped.
        if (!Skipping()) RequestCommand(kCommandHideWindows);
        return;
    }
    // 8.
    if (s.choiceMode == 1) {
        const auto [x, y] = m_ctx.mousePos ? m_ctx.mousePos() : std::pair<int32_t, int32_t>{};
        const int32_t hover =
            m_ctx.choices.update ? m_ctx.choices.update(data, m_keyMove, x, y) : -1;
        if (hover != m_hover) m_redraw = true;
        m_hover = hover;
    }
    // Cleared even when no choices are open, so that an arrow key pressed earlier does not move
    // the highlight of a later choice.
    m_keyMove = 0;
    // 9.
    if (m_waitTimer.Expired()) m_textPending = false;
    // A running wait timer holds the script even after a click has cleared m_textPending, so a
    // click does not shorten a timed wait. When the timer runs out, Expired has just made it
    // inactive and the script goes on in this same frame.
    if (!m_textPending && !m_waitTimer.active && !ChoiceOpen()) {
        RunScriptStep();
        m_autoTimer.Stop();
        return;
    }
    const bool autoOn = AutoMode();
    // 10.
    if (autoOn && m_revealMode < 1 && m_autoTimer.Expired()) m_clickRequested = true;
    // 11.
    if (Skipping()) m_revealMode = 0;
    // 12.
    if (!TextSurfaceReady()) return;
    const int32_t w = CurrentWindow();
    if (m_revealMode > 0) {
        // The reveal goes on until the window reports that it is waiting. Until then DrawFrame is
        // told of a step due, and the steps below are put off.
        if (!m_windows.Waiting(w)) {
            m_revealStepDue = true;
            return;
        }
        m_revealMode = 0;
    }
    // 13.
    if (m_revealMode == -1) {
        // Reached while a complete page waits. If a voice was playing when the page was completed,
        // step 14 started no timer, so it starts here once the voice has ended. A setting of 3
        // gives (3 + 1) * 500 = 2000 ms; the clamp keeps negative and huge settings from
        // overflowing.
        if (autoOn && !VoicePlaying() && !m_autoTimer.active && !m_waitTimer.active &&
            !ChoiceOpen())
            m_autoTimer.Start(uint32_t(std::clamp(sys.autoSpeedVoice, 0, 1000) + 1) * 500u);
        return;
    }
    // 14. The page is complete.
    m_windows.RevealAll(w);
    m_redraw = true;
    if (Skipping()) m_clickRequested = true;
    if (autoOn && !VoicePlaying() && !m_waitTimer.active && !ChoiceOpen())
        m_autoTimer.Start(uint32_t(std::clamp(sys.autoSpeedNoVoice, 0, 1000) + 1) * 500u);
    if (m_timedWait != 0) {
        m_waitTimer.Start(m_timedWait);
        m_timedWait = 0;
    }
    m_revealMode = -1;
}

// The request is cleared before the command runs, so that a command asked for by one of the called
// functions is not wiped out afterwards.
void CGameMain::RunPendingCommand() {
    const int32_t code = m_pendingCommand;
    m_pendingFlag = false;
    m_pendingCommand = 0;
    CScriptData& data = *m_ctx.data;
    switch (code) {
        case kCommandSave:
        case kCommandLoad:
            // If skipping or auto mode was on, the command only ends it and no dialog opens.
            // Scenes played from the gallery can be neither saved nor replaced by a load.
            if (StopSkipAndAuto() && m_sceneMode == 0 && m_ctx.controls.openSaveLoad)
                m_ctx.controls.openSaveLoad(code);
            break;
        case kCommandFontOptions:
        case kCommandMessageOptions:
        case kCommandWindowOptions:
        case kCommandSoundOptions:
            if (m_ctx.controls.openOptions) m_ctx.controls.openOptions(code - 2);
            break;
        case kCommandSkip:
        case kCommandHiddenSkip:
            // Skipping and auto mode exclude each other, so auto mode ends first. The same command
            // also ends a skip that is running, while an open choice keeps one from starting.
            data.System().autoAdvance = 0;
            m_autoTimer.Stop();
            if (Skipping()) {
                (void)StopSkipAndAuto();  // the toggle ends it
            } else if (!ChoiceOpen()) {
                m_skip = true;
                data.SetSkipActive(true);
                SetFrameRate(0);
                if (code == kCommandHiddenSkip) {
                    m_hiddenSkip = true;
                    m_composer.SetHiddenSkip(true);
                    // During hidden skipping DrawFrame paints just a small label, so the screen is
                    // cleared to white once here.
                    if (CDirectDrawSurface* bb = BackBuffer(); bb && bb->HasSurface())
                        Fill(*bb, 0, 0, bb->Width(), bb->Height(), 255, 255, 255);
                }
            }
            break;
        case kCommandBacklog:
            m_backlogRequested = true;
            break;
        case kCommandAuto:
            data.System().autoAdvance = data.System().autoAdvance == 0 ? 1 : 0;
            m_autoTimer.Stop();
            break;
        case kCommandTitle:
            EndStory(true);
            break;
        case kCommandHideWindows:
            // Fades from the picture with windows to the bare scene. If the windows are already
            // hidden, the command acts like a click, and step 5 of Logic brings them back.
            if (m_windowsShown) {
                ComposeWithParts(m_partsImage);
                CrossWindows(m_partsImage, m_composer.SceneImage());
                m_windowsShown = false;
            } else {
                m_clickRequested = true;
            }
            break;
        default:
            break;
    }
}

// ---- the window parts and the fades between them ----

void CGameMain::ComposeWithParts(CDirectDrawSurface& target) {
    CopySurface(target, m_composer.SceneImage());
    if (target.HasSurface()) m_windows.DrawWindowParts(target);
}

// Starts a fade from one picture to the other in the frame image and returns while it is still
// running, so both pictures must stay unchanged until the link reports the end. Without
// transitions or a frame image the end picture is shown at once.
void CGameMain::CrossWindows(CDirectDrawSurface& from, CDirectDrawSurface& to) {
    CTransitions* t = m_ctx.transitions;
    CDirectDrawSurface& frame = m_composer.FrameImage();
    if (t == nullptr || !frame.HasSurface()) {
        CopySurface(frame, to);
        if (CDirectDrawSurface* bb = BackBuffer()) CopySurface(*bb, frame);
        return;
    }
    t->cross.Start(100, &frame, &from, &to, 1);
    // If the fade did not start, no end would be reported and a busy link would stop the game for
    // good; so the end picture is copied instead and the link is left alone.
    if (!t->cross.Running()) {
        CopySurface(frame, to);
        if (CDirectDrawSurface* bb = BackBuffer()) CopySurface(*bb, frame);
        return;
    }
    t->cross.Link().SetTarget(&m_link);
    m_link.SetDone(0);
    m_link.SetBusy(1);
    // State 3 tells DrawFrame to copy the frame image to the screen while the fade runs, and
    // showingGame to answer false.
    m_effectState = 3;
}

// ---- phase 0: the drawing ----

void CGameMain::DrawHiddenSkip() {
    m_skipGrey += m_skipGreyStep;
    if (m_skipGrey >= 255 || m_skipGrey <= 0) {
        m_skipGrey = std::clamp(m_skipGrey, 0, 255);
        m_skipGreyStep = -m_skipGreyStep;
    }
    CDirectDrawSurface* bb = BackBuffer();
    CTextDraw* text = m_ctx.renderer;
    if (m_skipGrey % 10 != 0 || !bb || !bb->HasSurface() || !text) return;
    // The old label is wiped first, since smoothed letters drawn over each other would mix their
    // greys.
    Fill(*bb, 650, 570, 150, 30, 255, 255, 255);
    text->SetSize(25, 25);
    text->SetColor(m_skipGrey, m_skipGrey, m_skipGrey);
    text->SetStyle(CTextDraw::kStyleAntiAlias);
    text->SetPos(650, 570);
    text->DrawString(*bb, "\x83\x58\x83\x4c\x83\x62\x83\x76\x92\x86");  // スキップ中
}

// Takes the first case that applies and leaves the rest of the drawing for another frame. The
// frame image holds scene and windows without particles, so it can be copied to the screen again
// whenever weather has drawn over it.
void CGameMain::DrawFrame() {
    if (m_ended) return;
    if (m_hiddenSkip) {
        DrawHiddenSkip();
        return;
    }
    CDirectDrawSurface* bb = BackBuffer();
    if (!bb) return;
    CDirectDrawSurface& frame = m_composer.FrameImage();
    if (m_link.Busy()) {
        // During a window fade the picture comes from the frame image. For other effects nothing
        // is copied here, and a pending redraw is kept until the link is free.
        if (m_effectState == 3) CopySurface(*bb, frame);
        return;
    }
    if (m_revealStepDue && m_windowsShown) {
        m_revealStepDue = false;
        // Particles drew over the screen: the picture beneath them comes back with its windows.
        if (WeatherRunning()) {
            CopySurface(*bb, frame);
            m_windows.DrawWindowParts(*bb);
        }
        return;
    }
    // While the windows are hidden the request stays set, so the full picture is composed when
    // they are back.
    if ((m_redraw || m_composer.RedrawRequested()) && m_windowsShown) {
        CopySurface(frame, m_composer.SceneImage());
        m_windows.DrawWindowParts(frame);
        CopySurface(*bb, frame);
        m_redraw = false;
        m_composer.ClearRedraw();
        return;
    }
    // Nothing changed, but the particles of the last frame have to be wiped before the weather
    // draws again.
    if (WeatherRunning()) CopySurface(*bb, frame);
}

// ---- input ----

int32_t CGameMain::IconArea(int32_t x, int32_t y) {
    if (y >= 577 && y < 591 && x >= 683 && x < 697) return 12;
    if (!(y > 577 && y < 591)) return 0;
    struct Span {
        int32_t lo, hi, area;
    };
    static const Span spans[] = {{314, 404, 11}, {406, 496, 1},  {498, 588, 2}, {590, 680, 3},
                                 {699, 714, 9},  {716, 731, 10}, {733, 748, 7}};
    for (const Span& s : spans)
        if (x > s.lo && x < s.hi) return s.area;
    return 0;
}

// Turns messages into requests that Logic carries out later. Input during an effect or after the
// end of the story is dropped, not stored. Most keys go through StopSkipAndAuto, so the first
// press during skipping or auto mode ends that mode and does nothing more.
int32_t CGameMain::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (m_link.Busy() || m_ended) return 0;
    switch (msg) {
        case WM_MOUSEMOVE: {
            const int32_t area =
                IconArea(int16_t(LowWord(uintptr_t(lParam))), int16_t(HighWord(uintptr_t(lParam))));
            if (area != m_cursorArea) m_redraw = true;
            m_cursorArea = area;
            break;
        }
        case WM_LBUTTONUP:
            if (StopSkipAndAuto()) m_clickRequested = true;
            break;
        case WM_KEYUP:
            switch (wParam) {
                case VK_RETURN:
                    if (StopSkipAndAuto()) m_clickRequested = true;
                    break;
                case VK_CONTROL:
                    if (StopSkipAndAuto()) RequestCommand(kCommandSkip);
                    break;
                case VK_SPACE:
                    if (StopSkipAndAuto()) RequestCommand(kCommandAuto);
                    break;
                case VK_PRIOR:
                    if (StopSkipAndAuto()) RequestCommand(kCommandBacklog);
                    break;
                case VK_UP:
                    // The arrow keys do not end skipping or auto mode; they leave one move for
                    // step 8 of Logic, and a second press before then replaces it.
                    m_keyMove = -1;
                    break;
                case VK_DOWN:
                    m_keyMove = 1;
                    break;
                case VK_DELETE:
                    // A flag rather than a command, because step 5 of Logic also reads it to bring
                    // hidden windows back.
                    if (StopSkipAndAuto()) m_hideRequested = true;
                    break;
                case 'L':
                    if (StopSkipAndAuto()) RequestCommand(kCommandLoad);
                    break;
                case 'O':
                    if (StopSkipAndAuto()) RequestCommand(kCommandFontOptions);
                    break;
                case 'S':
                    if (StopSkipAndAuto()) RequestCommand(kCommandSave);
                    break;
                default:
                    break;
            }
            break;
        case WM_MOUSEWHEEL:
            // The signed upper half is the wheel movement: turning it forward opens the backlog,
            // turning it back does nothing.
            if (int16_t(HighWord(wParam)) > 0 && StopSkipAndAuto()) RequestCommand(kCommandBacklog);
            break;
        case WM_RBUTTONDOWN:
            if (m_ctx.showPopup)
                m_ctx.showPopup(int16_t(LowWord(uintptr_t(lParam))),
                                int16_t(HighWord(uintptr_t(lParam))), m_sceneMode);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace tessaroy
