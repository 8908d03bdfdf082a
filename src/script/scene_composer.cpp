// Layer pictures live in the picture pool; the layer records (which save files hold) only name
// their slot. Every operation here tolerates what a script or a loaded game can put into the
// records: a slot or draw-order index outside its range draws nothing, a picture that cannot be
// loaded is reported with the script's file and line and leaves its layer empty.
#include "script/scene_composer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"
#include "effects/screen_effects.h"
#include "effects/surface_ops.h"
#include "effects/transitions.h"
#include "script/command_table.h"
#include "script/script_data.h"

namespace tessaroy {

namespace {

// Reads a fixed-size name that may fill its whole field without a terminating zero: strnlen stops
// at the field's size. The view points into the record itself, so it holds only while that record
// stays in place and unchanged; callers that need the name for longer copy it into a string.
std::string_view Field(const char* field, size_t size) {
    return std::string_view(field, strnlen(field, size));
}

// Stores a name into a fixed field; false (the field left empty) when it does not fit.
template <size_t N>
bool StoreName(char (&field)[N], std::string_view name) {
    // The whole field is zeroed, not just terminated, because RestoreScene compares names with
    // memcmp over the full field; old bytes left behind the terminator would make equal names
    // differ.
    std::memset(field, 0, N);
    // One byte stays free for the terminator: a field of 32 takes a name of up to 31 bytes and
    // refuses one of 32.
    if (name.size() >= N) return false;
    if (!name.empty())
        std::memcpy(field, name.data(), name.size());  // a missing argument has no data
    return true;
}

// Clamps instead of letting the cast wrap: 300 gives 255, where a bare cast would give 44, and -5
// gives 0.
uint8_t Channel(int32_t v) {
    return uint8_t(std::clamp(v, 0, 255));
}

// Coordinates come from scripts; the difference is taken so that it cannot overflow.
int32_t Shifted(int32_t v, int32_t offset) {
    // With v = 2147483647 and offset = -1 the difference is 2147483648, which fits in 64 bits and
    // is then held to 2147483647.
    const int64_t d = int64_t(v) - int64_t(offset);
    return int32_t(std::clamp<int64_t>(d, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Copies the whole source opaquely to the target's top left corner. It does nothing when either
// side has no surface, so callers need not check that Init has succeeded.
void CopySurface(CDirectDrawSurface& dst, CDirectDrawSurface& src) {
    if (!dst.HasSurface() || !src.HasSurface()) return;
    Blt(dst, 0, 0, src.Width(), src.Height(), src, 0, 0, kBlendOpaque);
}

}  // namespace

CSceneComposer::CSceneComposer() = default;

CSceneComposer::~CSceneComposer() {
    Release();
}

// All or nothing: a failure at any step releases what was already made and returns false. m_scroll
// is not made here, since StartScroll creates it in the size of the background it has to show.
bool CSceneComposer::Init(int32_t width, int32_t height) {
    Release();
    for (CDirectDrawSurface* s : {&m_scene, &m_frame, &m_previous, &m_a, &m_b, &m_mask})
        if (s->Create(width, height) != 0) {
            Release();
            return false;
        }
    for (CDirectDrawSurface* s : {&m_scene, &m_frame, &m_previous, &m_a, &m_b}) {
        Fill(*s, 0, 0, width, height, 0, 0, 0);
        s->ClearDirty();
    }
    CAlphaPlane& mask = m_mask.AlphaPlane();
    // The plane is created just when the surface did not bring one with data. It starts at 0
    // everywhere, the state RestoreScene also sets for a game without a weather mask.
    if (!mask.HoldsData() && mask.Create(width, height) != CAlphaPlane::kCreated) {
        Release();
        return false;
    }
    mask.FillAll(0);
    return true;
}

// Clearing the pool does not touch the layer records, so slot numbers still held in them name
// nothing afterwards. RestoreScene is the way to fill them again from the stored names.
void CSceneComposer::Release() {
    for (CDirectDrawSurface* s : {&m_scene, &m_frame, &m_previous, &m_a, &m_b, &m_scroll, &m_mask})
        s->Release();
    ReleasePartBuffers();
    m_pool.Clear();
    m_started = nullptr;
}

// The getter is asked at each use and the pointer is not kept here. Null is a possible result, so
// it is handed on to the pool and the screen effects as it is.
CArchive* CSceneComposer::Pictures() const {
    return m_context.pictures ? m_context.pictures() : nullptr;
}

void CSceneComposer::SetRunning(int32_t on) {
    if (m_context.setTransitionRunning) m_context.setTransitionRunning(on);
}

// ---- layers ----

void CSceneComposer::SortLayers(LayerSet& set) {
    // The order is rebuilt from 0, 1, 2... each time, so whatever indexes a loaded game held are
    // replaced by valid ones. Higher priorities come first and are therefore drawn first, behind
    // the others: priorities 5, -1 and 7 for layers 0, 1 and 2 give the order 2, 0, 1, with layer
    // 1 in front.
    for (int i = 0; i < kLayerCount; ++i) set.order[i] = uint32_t(i);
    // A stable bubble sort, so equal priorities keep their index order (background first).
    for (int pass = 0; pass < kLayerCount - 1; ++pass)
        for (int i = 0; i < kLayerCount - 1 - pass; ++i)
            if (set.layers[set.order[i]].priority < set.layers[set.order[i + 1]].priority)
                std::swap(set.order[i], set.order[i + 1]);
}

// Draws a set from black in its stored order and does not sort, so SortLayers must have run after
// the last change of priority. The slots must belong to the present pool; a layer whose slot has
// no surface, such as a colour layer made during the hidden skip, is passed over.
void CSceneComposer::ComposeLayers(CDirectDrawSurface& target, const LayerSet& set) {
    if (!target.HasSurface()) return;
    const int32_t tw = target.Width(), th = target.Height();
    Fill(target, 0, 0, tw, th, 0, 0, 0);
    for (uint32_t index : set.order) {
        if (index >= uint32_t(kLayerCount)) continue;
        const LayerRecord& layer = set.layers[index];
        if (!layer.present) continue;
        CDirectDrawSurface* picture = m_pool.Surface(layer.slot);
        if (picture == nullptr || !picture->HasSurface()) continue;
        // The scene offset is subtracted, so a larger offset moves the layers left and up: a layer
        // at x 100 under an offset of 30 is drawn at 70.
        const int32_t x = Shifted(layer.x, set.offsetX);
        const int32_t y = Shifted(layer.y, set.offsetY);
        // An unscaled layer needs no zoom. The blend mode can come from a loaded game, so a value
        // above kBlendAlpha is drawn as kBlendAlpha.
        if (layer.rate == 100) {
            Blt(target, x, y, layer.width, layer.height, *picture, 0, 0,
                int32_t(std::min<uint32_t>(layer.blendMode, kBlendAlpha)));
            continue;
        }
        // A rate of 0 or less would be a zoom of 0: there is nothing to draw.
        if (layer.rate <= 0) continue;
        // The zoom is in units of 1/1024: a rate of 50 gives 512 and 200 gives 2048. The limit of
        // 2^30 keeps the conversion to int32_t below in range for very large rates.
        const double zoom = std::min(double(layer.rate) * 10.24, double(1 << 30));
        if (layer.blendMode == kBlendOpaque) {
            const int32_t cx =
                int64_t(x) + layer.width > tw ? Shifted(layer.width, x) : layer.width;
            const int32_t cy =
                int64_t(y) + layer.height > th ? Shifted(layer.height, y) : layer.height;
            RotateBlt(target, x, y, cx, cy, *picture, 0, float(zoom));
        } else if (picture->HasAlpha()) {
            ZoomAlphaBlt(target, x, y, *picture, int32_t(zoom));
        }
    }
    // The switches work on the finished picture, so they come after the last layer.
    ApplySceneSwitches(target, int32_t(set.quilmOn), Field(set.overlayName, sizeof set.overlayName),
                       int32_t(set.reversalOn), Pictures());
    m_redraw = true;
}

// Replaces a layer's picture. The old slot is given back first, which can make room in a full
// pool, and the record is set to an empty but present layer, so that the early returns below leave
// it consistent. Position and priority are not touched: a character keeps its place when its
// picture changes. Without script data, errors are reported under the picture's name.
void CSceneComposer::LoadLayer(LayerRecord& layer, const std::string& name,
                               const CScriptData* data) {
    auto report = [&](const std::string& message) {
        if (data)
            data->ReportError(message);
        else
            ReportDataError(name, 0, message);
    };
    m_pool.Release(layer.slot);
    std::memset(layer.name, 0, sizeof layer.name);
    layer.r = layer.g = layer.b = 255;
    layer.slot = -1;
    layer.present = 1;
    layer.shown = 0;
    layer.rate = 100;
    layer.blendMode = kBlendOpaque;
    layer.width = layer.height = 0;
    if (!StoreName(layer.name, name)) {
        report("picture name \"" + name + "\" longer than " +
               std::to_string(sizeof layer.name - 1) + " bytes; the layer stays empty");
        return;
    }
    // Load answers -1 both for a full pool and for a bad picture; checking first lets the two be
    // reported apart. The name stays in the record on either failure, so RestoreSlot will try it
    // again in a loaded game.
    if (m_pool.InUse() >= CPicturePool::kSlots) {
        report("all " + std::to_string(CPicturePool::kSlots) + " picture slots in use; \"" + name +
               "\" is not shown");
        return;
    }
    layer.slot = m_pool.Load(name, Pictures());
    if (m_pool.Surface(layer.slot) == nullptr) {
        layer.slot = -1;
        report("picture \"" + name + "\" missing from the picture archive or unreadable");
        return;
    }
    PlaceLoaded(layer, name, layer.slot);
}

// Takes over the reference that the caller holds on the slot and gives back the layer's old one.
// When LoadLayer calls it the slot is already in the layer, and releasing it would free the
// picture just loaded; hence the comparison.
void CSceneComposer::PlaceLoaded(LayerRecord& layer, const std::string& name, int32_t slot) {
    if (layer.slot != slot) m_pool.Release(layer.slot);
    CDirectDrawSurface* picture = m_pool.Surface(slot);
    std::memset(layer.name, 0, sizeof layer.name);
    StoreName(layer.name, name);
    layer.r = layer.g = layer.b = 255;
    layer.slot = slot;
    layer.present = 1;
    layer.shown = 0;
    layer.rate = 100;
    layer.blendMode = picture && picture->HasAlpha() ? kBlendAlpha : kBlendOpaque;
    layer.width = picture ? picture->Width() : 0;
    layer.height = picture ? picture->Height() : 0;
}

// The empty name together with kBlendAlpha is how RestoreSlot later recognises a colour layer, so
// both must be set here. The size is taken from the arguments, not from the surface, because the
// hidden skip makes none.
void CSceneComposer::ColourLayer(LayerRecord& layer, int32_t w, int32_t h, uint8_t r, uint8_t g,
                                 uint8_t b, uint8_t alpha) {
    m_pool.Release(layer.slot);
    std::memset(layer.name, 0, sizeof layer.name);
    layer.r = r;
    layer.g = g;
    layer.b = b;
    layer.slot = m_pool.CreateColour(w, h, r, g, b, alpha, !m_hiddenSkip);
    layer.present = 1;
    layer.shown = 0;
    layer.rate = 100;
    layer.blendMode = kBlendAlpha;
    layer.width = w;
    layer.height = h;
}

void CSceneComposer::ClearLayer(LayerRecord& layer) {
    // The release needs the slot number that is still in the record, so it comes before the
    // clearing.
    m_pool.Release(layer.slot);
    ClearLayerRecord(layer);
}

// Maps a script's character number to its pending layer; layer 0 is the background, so character 2
// is layers[3]. Null means the error is already reported and the caller has nothing to do. Callers
// subtract pending.layers from the result to find the matching part record.
LayerRecord* CSceneComposer::Character(CScriptData& data, int i) {
    const int32_t n = data.ArgValue(i);
    if (n < 0 || n >= kCharacterCount) {
        data.ReportError("character number " + std::to_string(n) + " outside 0..4; ignored");
        return nullptr;
    }
    return &data.State().Pending().layers[n + 1];
}

// Sorting comes first because ComposeLayers follows the stored order. UpDate does not sort either
// and relies on the order left here or by RestoreScene. The drawing in m_previous lasts until
// UpDate puts the outgoing scene there.
void CSceneComposer::AfterLayerChange(ScriptState& state) {
    SortLayers(state.Pending());
    if (!m_hiddenSkip) ComposeLayers(m_previous, state.Pending());
}

// Slot numbers in a loaded game belong to another run's pool, so the picture is found again by
// name. The slot returned carries one reference, which the caller's record then owns; -1 leaves
// the layer without a picture.
int32_t CSceneComposer::RestoreSlot(const LayerRecord& layer, std::string_view script) {
    const std::string name(Field(layer.name, sizeof layer.name));
    if (!name.empty()) {
        const int32_t slot = m_pool.Load(name, Pictures());
        if (slot < 0)
            ReportDataError(script, 0,
                            "picture \"" + name + "\" of the loaded game missing or unreadable");
        return slot;
    }
    // A layer without a name but with a picture is a colour layer; its size comes from the
    // file, so it is held to what a picture may be.
    if (layer.blendMode != kBlendAlpha || layer.width <= 0 || layer.height <= 0 ||
        layer.width > bmp::kMaxDimension || layer.height > bmp::kMaxDimension)
        return -1;
    return m_pool.CreateColour(layer.width, layer.height, layer.r, layer.g, layer.b, 255,
                               !m_hiddenSkip);
}

// Rebuilds pool, parts, mask and buffers from the records of a loaded game. Parts are drawn onto
// the layers' pictures, so they follow the slots and precede the composing.
void CSceneComposer::RestoreScene(ScriptState& state) {
    ReleasePartBuffers();
    // The pool is emptied as a whole; releasing the records' own slot numbers would drop pictures
    // that have nothing to do with them.
    m_pool.Clear();
    const std::string_view script = Field(state.scriptName, sizeof state.scriptName);
    LayerSet& current = state.Current();
    LayerSet& pending = state.Pending();
    for (int i = 0; i < kLayerCount; ++i) {
        LayerRecord& c = current.layers[i];
        LayerRecord& p = pending.layers[i];
        c.slot = c.present ? RestoreSlot(c, script) : -1;
        // Equal layers share one slot with two references, the state UpDate leaves behind, instead
        // of loading the picture twice. When the current layer got no slot, the pending one is
        // tried on its own.
        const bool same = p.present && c.present &&
                          std::memcmp(p.name, c.name, sizeof p.name) == 0 && p.r == c.r &&
                          p.g == c.g && p.b == c.b && p.width == c.width && p.height == c.height;
        if (same && c.slot >= 0) {
            p.slot = c.slot;
            m_pool.AddRef(p.slot);
        } else {
            p.slot = p.present ? RestoreSlot(p, script) : -1;
        }
    }
    ReapplyParts(state);
    WeatherState& w = state.weather;
    const std::string mask(Field(w.maskName, sizeof w.maskName));
    if (mask.empty()) {
        m_mask.AlphaPlane().FillAll(0);
    } else if (!FillWeatherMask(mask)) {
        ReportDataError(script, 0, "weather mask \"" + mask + "\" of the loaded game missing");
    }
    SortLayers(current);
    SortLayers(pending);
    ComposeLayers(m_scene, current);
    ComposeLayers(m_previous, pending);
    // The transition buffers all start from the current scene, because the next UpDate copies m_b
    // to m_frame before it draws anything new.
    CopySurface(m_b, m_scene);
    CopySurface(m_a, m_scene);
    CopySurface(m_frame, m_scene);
}

// ---- commands ----

bool CSceneComposer::ExecuteCommand(CScriptData& data) {
    // The layer commands edit the pending set and leave the current one alone: UpDate makes the
    // pending set current, while Effect shows it without doing so. False means that the command
    // does not belong to the scene group, or is what WeatherCommand answered.
    LayerSet& pending = data.State().Pending();
    switch (data.Command()) {
        case CommandId::kBgSet: {
            const std::string picture(data.Arg(0));
            LoadLayer(pending.layers[0], picture, &data);
            // The part drawn on the old background is forgotten with it; otherwise RestoreScene
            // would put it on the new picture.
            std::memset(&pending.parts[0], 0, sizeof pending.parts[0]);
            data.MarkPictureSeen(picture);
            break;
        }
        case CommandId::kChrSet:
            if (LayerRecord* layer = Character(data, 0)) {
                const std::string picture(data.Arg(1));
                LoadLayer(*layer, picture, &data);
                std::memset(&pending.parts[layer - pending.layers], 0, sizeof(PartRecord));
                data.MarkPictureSeen(picture);
            }
            break;
        case CommandId::kBgSetColor:
            ColourLayer(pending.layers[0], kScreenWidth, kScreenHeight, Channel(data.ArgValue(0)),
                        Channel(data.ArgValue(1)), Channel(data.ArgValue(2)), 255);
            break;
        case CommandId::kBgSetXY:
            pending.offsetX = data.ArgValue(0);
            pending.offsetY = data.ArgValue(1);
            break;
        case CommandId::kChrSetXY:
            if (LayerRecord* layer = Character(data, 0)) {
                layer->x = data.ArgValue(1);
                layer->y = data.ArgValue(2);
                layer->rate = data.Arg(3).empty() ? 100 : data.ArgValue(3);
            }
            break;
        case CommandId::kBgSetRate:
            pending.layers[0].rate = data.ArgIs(0, "Def") ? 100 : data.ArgValue(0);
            break;
        case CommandId::kChrSetPry:
            // Every character gets a new priority, also those without an argument. With 2 and 1
            // given, characters 0 and 1 get 2 and 1 and the rest -1; since high priorities are
            // drawn first, the rest end up in front.
            for (int i = 0; i < kCharacterCount; ++i)
                pending.layers[i + 1].priority = data.Arg(i).empty() ? -1 : data.ArgValue(i);
            break;
        case CommandId::kChrDel:
            // A part belongs to the picture it was drawn on: it goes with it, and a loaded game
            // does not try to draw it on an empty layer.
            if (data.ArgIs(0, "ALL")) {
                // Starts at 1, so the background and its part stay.
                for (int i = 1; i < kLayerCount; ++i) {
                    ClearLayer(pending.layers[i]);
                    std::memset(&pending.parts[i], 0, sizeof(PartRecord));
                }
            } else if (LayerRecord* layer = Character(data, 0)) {
                ClearLayer(*layer);
                std::memset(&pending.parts[layer - pending.layers], 0, sizeof(PartRecord));
            }
            break;
        case CommandId::kChrSetEx:
            if (LayerRecord* layer = Character(data, 0))
                ComposeCharacter(data, int32_t(layer - pending.layers), data.Arg(1), data.Arg(2),
                                 data.Arg(3));
            break;
        case CommandId::kUpDate:
            UpDate(data);
            break;
        case CommandId::kEffect:
            Effect(data);
            break;
        case CommandId::kQuilmEffect:
            if (data.ArgIs(0, "ON")) {
                pending.quilmOn = 1;
                // A missing second argument stores an empty name and is no error. The switch stays
                // on in either case, even when the name is too long.
                if (!StoreName(pending.overlayName, data.Arg(1)))
                    data.ReportError("overlay picture name \"" + std::string(data.Arg(1)) +
                                     "\" too long; no overlay is drawn");
            } else {
                pending.quilmOn = 0;
                std::memset(pending.overlayName, 0, sizeof pending.overlayName);
            }
            break;
        case CommandId::kReversal:
            pending.reversalOn = data.ArgIs(0, "ON") ? 1 : 0;
            break;
        default: {
            // The weather commands are done there; the names the table only accepts have
            // nothing to show.
            const CommandSpec* spec = CommandOf(data.Command());
            if (spec == nullptr || spec->group != CommandGroup::kScene) return false;
            if (spec->presentation == Presentation::kShown) return WeatherCommand(data);
            break;
        }
    }
    return true;
}

// Makes the pending scene the current one and starts the transition from the old picture (m_a) to
// the new one (m_b). During the hidden skip nothing is composed, but records and references still
// move, so the state stays right for when drawing resumes.
void CSceneComposer::UpDate(CScriptData& data) {
    ScriptState& state = data.State();
    LayerSet& pending = state.Pending();
    LayerSet& current = state.Current();
    m_started = nullptr;
    SetRunning(1);
    // Must come before m_b is overwritten below: it still holds the scene from before this
    // command.
    CopySurface(m_frame, m_b);
    if (!m_hiddenSkip) {
        // Both scenes are composed before the assignment below, which overwrites the old set.
        ComposeLayers(m_scene, pending);
        ComposeLayers(m_previous, current);
    }
    // The pending slots gain their second holder before the current ones lose theirs, so a
    // picture in both sets is never freed in between.
    for (int i = 0; i < kLayerCount; ++i) {
        // A picture in both sets goes from 2 references to 3 and back to 2; a new one goes from 1
        // to 2, and one held by the current set alone drops to 0 and is freed.
        m_pool.AddRef(pending.layers[i].slot);
        m_pool.Release(current.layers[i].slot);
    }
    current = pending;
    CopySurface(m_b, m_scene);
    CopySurface(m_a, m_previous);

    // These are the cases where showing the scene at once is expected, so no error is reported for
    // them.
    const bool none = data.Arg(0).empty() || data.ArgIs(0, "Normal") ||
                      data.System().effectSkip != 0 || data.SkipActive() ||
                      m_context.transitions == nullptr || m_context.destination == nullptr;
    CTransition* started = none ? nullptr : StartTransition(data);
    if (started == nullptr) {
        if (!none)
            data.ReportError("unknown transition \"" + std::string(data.Arg(0)) +
                             "\"; the scene is shown at once");
        // A scroll that does not run still has to leave the view at its end point, the same
        // arguments 3 and 4 that StartScroll would have stored.
        if (data.ArgIs(0, "Scroll")) {
            current.offsetX = data.ArgValue(3);
            current.offsetY = data.ArgValue(4);
        }
        CopySurface(m_frame, m_a);
        m_redraw = true;
        // Nothing runs, so nothing would ever lower the flag again.
        SetRunning(0);
        return;
    }
    AfterStart(started);
}

// The caller has checked that transitions and destination are set. The result says which
// transition was asked to start, not that it runs; AfterStart looks at that. Null stands for an
// unknown word or a scroll without a surface.
CTransition* CSceneComposer::StartTransition(CScriptData& data) {
    CTransitions& t = *m_context.transitions;
    CDirectDrawSurface* dst = m_context.destination;
    CDirectDrawSurface* a = &m_a;
    CDirectDrawSurface* b = &m_b;
    auto v = [&](int i) { return data.ArgValue(i); };
    auto f = [&](int i) { return float(data.ArgValue(i)); };
    auto is = [&](const char* word) { return data.ArgIs(0, word); };
    if (is("Cross")) {
        t.cross.Start(v(1), dst, a, b, 1);
        return &t.cross;
    }
    if (is("Cross2")) {
        t.whiteOut.Start(v(1), dst, b, 1);
        return &t.whiteOut;
    }
    // Both words use the same wipe object and differ in one flag, 1 for Waip and 0 for Blind. Any
    // direction other than "x" counts as 1.
    if (is("Waip") || is("Blind")) {
        t.wipe.Start(v(2), data.ArgIs(1, "x") ? 0 : 1, is("Waip") ? 1 : 0, dst, a, b, 1);
        return &t.wipe;
    }
    if (is("Circle")) {
        t.circle.Start(v(2), data.ArgIs(1, "Inside") ? 0 : 1, dst, a, b, 1);
        return &t.circle;
    }
    if (is("Zoom")) {
        t.zoom.Start(v(3), f(1), f(2), dst, b, 1);
        return &t.zoom;
    }
    if (is("ZoomR")) {
        t.zoomRotate.Start(v(3), f(1), f(2), dst, b, 1);
        return &t.zoomRotate;
    }
    if (is("Raster")) {
        t.raster.Start(v(1), dst, a, b, 2, 1);
        return &t.raster;
    }
    if (is("Whirl")) {
        t.whirl.Start(v(1), dst, a, b, 1);
        return &t.whirl;
    }
    if (is("AlphaC")) {
        t.patternAlpha.Start(v(5), std::string(data.Arg(1)), f(2), f(3), dst, a, b,
                             data.ArgIs(4, "ON") ? 1 : 0, 1);
        return &t.patternAlpha;
    }
    if (is("Water")) {
        t.water.Start(v(1), dst, a, b, 3, 1);
        return &t.water;
    }
    if (is("NoiseC")) {
        t.noise.Start(v(1), dst, a, b, 1);
        return &t.noise;
    }
    if (is("Scroll")) return StartScroll(data);
    if (is("ImageCross")) {
        t.imageCross.Start(v(1), std::string(data.Arg(2)), dst, a, b, 1);
        return &t.imageCross;
    }
    if (is("ImageCross2")) {
        // A missing or unknown direction word falls to 0.
        const int32_t direction = data.ArgIs(3, "top")      ? 1
                                  : data.ArgIs(3, "right")  ? 2
                                  : data.ArgIs(3, "bottom") ? 3
                                                            : 0;
        t.imageSlide.Start(v(1), std::string(data.Arg(2)), dst, a, b, direction, 1);
        return &t.imageSlide;
    }
    if (is("Pattern")) {
        t.pattern.Start(v(1), std::string(data.Arg(2)), v(3), v(4), v(5), dst, b, 1);
        return &t.pattern;
    }
    return nullptr;
}

// Works on the current set, which UpDate has already replaced with the new scene. The surface is
// made as large as the background, not the screen, so that it holds the parts the scroll brings
// into view.
CTransition* CSceneComposer::StartScroll(CScriptData& data) {
    LayerSet& current = data.State().Current();
    CDirectDrawSurface* background = m_pool.Surface(current.layers[0].slot);
    const bool hasPicture = current.layers[0].present && background && background->HasSurface();
    const int32_t w = hasPicture ? background->Width() : kScreenWidth;
    const int32_t h = hasPicture ? background->Height() : kScreenHeight;
    m_scroll.Release();
    if (m_scroll.Create(w, h) != 0) {
        data.ReportError("no memory for a scroll picture of " + std::to_string(w) + " x " +
                         std::to_string(h));
        return nullptr;
    }
    ComposeLayers(m_scene, current);
    const int32_t x1 = data.ArgValue(3), y1 = data.ArgValue(4);
    // The offset is set to 0 just for this drawing, so that m_scroll holds the background from its
    // top left corner; the end point is stored right after. With an end point of 320, 0 a layer at
    // x 0 is then drawn at -320 in m_scene.
    current.offsetX = 0;
    current.offsetY = 0;
    ComposeLayers(m_scroll, current);
    current.offsetX = x1;
    current.offsetY = y1;
    ComposeLayers(m_scene, current);
    m_context.transitions->scroll.Start(data.ArgValue(5), data.ArgValue(1), data.ArgValue(2), x1,
                                        y1, m_context.destination, &m_scroll, 1);
    return &m_context.transitions->scroll;
}

// Ties a started transition to the story's waiter. The done mark is cleared before the waiter is
// set busy, so that one left by an earlier transition is not taken for the end of this one. The
// waiter is optional.
void CSceneComposer::AfterStart(CTransition* started) {
    // A start that could not launch (no destination, nothing to show) has no end to wait for;
    // waiting on it would stop the story for good.
    if (!started->Running()) {
        SetRunning(0);
        m_redraw = true;
        return;
    }
    started->Link().SetTarget(m_context.waiter);
    started->SetSkippable(1);
    if (m_context.waiter) {
        m_context.waiter->SetDone(0);
        m_context.waiter->SetBusy(1);
    }
    m_effectRunning = 1;
    m_started = started;
}

// Shows the pending scene on the destination and runs a screen effect over it. The current set and
// the reference counts are left alone, unlike in UpDate.
void CSceneComposer::Effect(CScriptData& data) {
    m_started = nullptr;
    if (!m_hiddenSkip) {
        ComposeLayers(m_b, data.State().Pending());
        if (m_context.destination) CopySurface(*m_context.destination, m_b);
    }
    // Checked after the drawing, so a skipped effect still leaves the scene on the destination.
    if (data.SkipActive() || data.System().effectSkip != 0) return;
    if (m_context.transitions == nullptr || m_context.destination == nullptr) return;
    // Numbers are evaluated here (they may name variables); the option words stay as written.
    const bool water = data.ArgIs(0, "Water");
    // Argument 0 is the effect's name, so argument i becomes token i - 1. For Water the first
    // token is a number too; for the other effects it is kept as text.
    std::vector<std::string> tokens;
    for (int i = 1; i < data.ArgCount(); ++i)
        tokens.push_back(i == 1 && !water ? std::string(data.Arg(i))
                                          : std::to_string(data.ArgValue(i)));
    // The views point into tokens and are made after the last push_back, because a growing vector
    // moves its strings and would leave earlier views dangling.
    std::vector<std::string_view> args(tokens.begin(), tokens.end());
    CTransition* started = nullptr;
    if (StartScreenEffect(*m_context.transitions, data.Arg(0), args, m_context.destination, &m_b,
                          m_context.waiter, &started) != ScreenEffectStart::kStarted ||
        started == nullptr) {
        data.ReportError("unknown effect \"" + std::string(data.Arg(0)) + "\"; nothing started");
        return;
    }
    AfterStart(started);
}

}  // namespace tessaroy
