// The presentation side of the scene commands: it loads the layers' pictures into the picture
// pool, composes a layer set into a picture, and on UpDate makes the pending layers current and
// shows the change, at once or through the named transition with the main game task's link as
// the waiter. The script side has already answered the command's step result; this carries out
// what the recorded name and arguments ask for.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/direct_draw_surface.h"
#include "script/picture_pool.h"
#include "script/script_state.h"

namespace tessaroy {

class CArchive;
class CEffectLink;
class CScriptData;
class CTransition;
class CTransitions;
class CWeatherLayers;

// Where the composer draws and whom it wakes. Any part may be absent (tests, tools): without
// transitions every UpDate and Effect shows its picture at once.
struct SceneContext {
    std::function<CArchive*()> pictures;  // null answer: loose files of the working folder
    CTransitions* transitions = nullptr;
    CDirectDrawSurface* destination = nullptr;  // the front end's back buffer
    CEffectLink* waiter = nullptr;              // the main game task's link
    std::function<void(int32_t)> setTransitionRunning;
    CWeatherLayers* weather = nullptr;  // absent: the weather commands only keep their state
};

class CSceneComposer {
public:
    static constexpr int32_t kScreenWidth = 800;
    static constexpr int32_t kScreenHeight = 600;

    CSceneComposer();
    ~CSceneComposer();
    CSceneComposer(const CSceneComposer&) = delete;
    CSceneComposer& operator=(const CSceneComposer&) = delete;

    void SetContext(SceneContext context) { m_context = std::move(context); }
    // The scene images at the screen's size (smaller in tests). False when one cannot be made.
    bool Init(int32_t width = kScreenWidth, int32_t height = kScreenHeight);
    void Release();

    // Carries out a scene command whose step result has been answered (and was not 22). False
    // when the command is not one of the scene group.
    bool ExecuteCommand(CScriptData& data);
    // After a step answered 11: the pending set sorted and composed into the previous-scene
    // image.
    void AfterLayerChange(ScriptState& state);

    // After a game was loaded: the pool emptied and refilled from the pictures the two sets
    // name (a pending layer showing what its current one shows shares its slot, as after an
    // UpDate), the weather mask reloaded, and the current scene composed into the scene images.
    // Pictures that cannot be loaded are reported and leave their layers empty.
    void RestoreScene(ScriptState& state);

    // ChrSetEx on pending layer `index` (1..5): the character's base for the pose on the layer
    // (loaded when the layer shows another picture, else the previous part's pixels put back),
    // then the part drawn into the layer's picture, what it covers kept in the layer's
    // composition buffer and the part remembered in the layer's part record. An unknown
    // character, pose or part, or a picture that cannot be loaded, is reported and leaves the
    // layer and its part record as they were.
    void ComposeCharacter(CScriptData& data, int32_t index, std::string_view character,
                          std::string_view pose, std::string_view part);
    // After the pool pictures were recreated (a loaded game, the end of the hidden skip): the
    // parts the pending set's part records name are drawn again at their places.
    void ReapplyParts(ScriptState& state);
    // The composition buffers are dropped (the main game task's reset, a rebuilt pool).
    void ReleasePartBuffers();

    // Rebuilds the draw order: priorities descending, equal ones in index order.
    static void SortLayers(LayerSet& set);
    // The layers of the set in draw order onto the target (black first), then the overlay and
    // the negation when they are on. Sets the redraw flag.
    void ComposeLayers(CDirectDrawSurface& target, const LayerSet& set);

    // The layer operations on one layer record. A picture that cannot be loaded leaves the layer
    // present with slot -1, after a message naming the script's file and line (when data is
    // given).
    void LoadLayer(LayerRecord& layer, const std::string& name, const CScriptData* data);
    void ColourLayer(LayerRecord& layer, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t alpha);
    void ClearLayer(LayerRecord& layer);

    // Set by the main game task while the hidden skip runs: no compositions, no colour surfaces.
    void SetHiddenSkip(bool on) { m_hiddenSkip = on; }
    // The redraw flag of the main game task; composing sets it.
    bool RedrawRequested() const { return m_redraw; }
    void ClearRedraw() { m_redraw = false; }
    // 1 from a started transition or effect until the main game task clears it.
    int32_t EffectRunning() const { return m_effectRunning; }
    void SetEffectRunning(int32_t on) { m_effectRunning = on; }
    // The transition or effect the last UpDate or Effect started; null when none.
    CTransition* Started() const { return m_started; }

    CPicturePool& Pool() { return m_pool; }
    CDirectDrawSurface& SceneImage() { return m_scene; }
    CDirectDrawSurface& FrameImage() { return m_frame; }
    CDirectDrawSurface& PreviousImage() { return m_previous; }
    CDirectDrawSurface& SourceA() { return m_a; }
    CDirectDrawSurface& TargetB() { return m_b; }
    // Its alpha plane masks the weather (255 where no particle is drawn over the scene).
    CDirectDrawSurface& WeatherMaskImage() { return m_mask; }

private:
    void UpDate(CScriptData& data);
    void Effect(CScriptData& data);
    // Starts the transition arg0 names; null for a name outside the table.
    CTransition* StartTransition(CScriptData& data);
    CTransition* StartScroll(CScriptData& data);
    void AfterStart(CTransition* started);
    // The weather commands (scene_weather.cpp); false when the name is none of them.
    bool WeatherCommand(CScriptData& data);
    void LoadWeatherMask(CScriptData& data);
    // The mask plane from a picture: the overlap copied, the rest open. False when unreadable.
    bool FillWeatherMask(const std::string& name);
    // A slot for a layer record of a loaded game.
    int32_t RestoreSlot(const LayerRecord& layer, std::string_view script);
    void SetRunning(int32_t on);
    // The layer's fields for a picture just loaded into `slot` (its old slot released).
    void PlaceLoaded(LayerRecord& layer, const std::string& name, int32_t slot);
    // Puts back what the recorded part covered; false when the buffer does not hold it.
    bool RestorePart(int32_t index, CDirectDrawSurface& picture, const PartRecord& record);
    // Saves what the part will cover into the layer's buffer, then draws it keyed with its
    // alpha. False when no buffer could be made (nothing drawn).
    bool DrawPart(int32_t index, CDirectDrawSurface& picture, CDirectDrawSurface& part,
                  int32_t x, int32_t y);
    CArchive* Pictures() const;
    // Layer n + 1 of the pending set for character argument i, or null (after a message) when
    // the number lies outside 0..4.
    LayerRecord* Character(CScriptData& data, int i);

    SceneContext m_context;
    CPicturePool m_pool;
    CDirectDrawSurface m_scene, m_frame, m_previous, m_a, m_b, m_scroll, m_mask;
    bool m_hiddenSkip = false;
    bool m_redraw = false;
    int32_t m_effectRunning = 0;
    CTransition* m_started = nullptr;
    std::array<std::unique_ptr<CDirectDrawSurface>, kLayerCount> m_partBuffers;
};

}  // namespace tessaroy
