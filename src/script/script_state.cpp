// New-story defaults and the stored form of the story record.
#include "script/script_state.h"

#include <cstring>
#include <memory>

#include "core/sjis.h"

namespace tessaroy {

namespace {

// N is deduced from the array, so a pointer will not compile. The last byte is overwritten: a
// field of 32 bytes keeps at most 31 bytes of text.
template <size_t N>
void Terminate(char (&field)[N]) {
    field[N - 1] = 0;
}

// Both records are zeroed first, so fields not set below start at 0. The text origin equals the
// window's own corner, 10 and 410.
void ResetWindow(WindowRecord& w, FontRecord& f) {
    std::memset(&w, 0, sizeof w);
    w.width = 800;
    w.height = 180;
    w.x = 10;
    w.y = 410;
    CopyField(w.imageName, "WIN1.BMP");
    w.textX = 10;
    w.textY = 410;
    std::memset(&f, 0, sizeof f);
    f.r = f.g = f.b = 255;
    f.cellWidth = 25;
    f.cellHeight = 25;
    CopyField(f.faceName, Cp932("ＭＳ ゴシック"));
}

void ResetLayerSet(LayerSet& set) {
    std::memset(&set, 0, sizeof set);
    for (int i = 0; i < kLayerCount; ++i) {
        LayerRecord& l = set.layers[i];
        // -1 means no pool slot. The zero left by memset would name slot 0, which is a valid one.
        l.slot = -1;
        l.priority = 100;
        l.rate = 100;
        l.r = l.g = l.b = 255;
        set.order[i] = static_cast<uint32_t>(i);
    }
}

// Works in 64 bits so that signed and unsigned fields compare correctly: an unsigned 4294967295
// stays that large and does not turn into -1.
bool InRange(int64_t v, int64_t lo, int64_t hi) {
    return v >= lo && v <= hi;
}

// Terminates every string of the record and answers the first index or count out of range.
const char* CheckAndTerminate(ScriptState& s) {
    // Stops at the first bad value, leaving later strings unterminated. DecodeScriptState discards
    // the record in that case, so a half-checked one never gets out.
    Terminate(s.scriptName);
    Terminate(s.sceneTitle);
    Terminate(s.maskImage);
    Terminate(s.dayText);
    for (auto& p : s.pages) {
        for (auto& c : p.cells) Terminate(c.ch);
        for (auto& c : p.rubyCells) Terminate(c.ch);
        for (auto& v : p.voiceNames) Terminate(v);
        Terminate(p.speakerName);
        for (auto& r : p.rubies) Terminate(r.text);
        // A count may equal the capacity, which is a full page.
        if (!InRange(p.cellCount, 0, kPageCells)) return "page cell count";
        if (!InRange(p.rubyCount, 0, kPageRubies)) return "page ruby count";
        if (!InRange(p.rubyCellCount, 0, kPageRubyCells)) return "page ruby cell count";
        // Relies on cellCount having passed its own check above. A start equal to the count means
        // the segment is still empty.
        if (!InRange(p.segmentStart, 0, p.cellCount)) return "page segment start";
        if (!InRange(p.speakerIndex, -1, 39)) return "page speaker index";
        // rubyCount is already known to be in range, so the loop stays inside the array.
        for (int i = 0; i < p.rubyCount; ++i)
            if (!InRange(p.rubies[i].firstCell, 0, kPageCells)) return "ruby first cell";
    }
    for (auto& f : s.fonts) Terminate(f.faceName);
    for (auto& w : s.windows) Terminate(w.imageName);
    for (auto& c : s.choices) {
        Terminate(c.label);
        Terminate(c.text);
    }
    for (auto& c : s.maskChoices) Terminate(c.label);
    for (auto& n : s.jumpNames) Terminate(n);
    for (auto& set : s.layerSets) {
        for (auto& l : set.layers) {
            Terminate(l.name);
            if (!InRange(l.slot, -1, kPoolSlotCount - 1)) return "layer pool slot";
        }
        for (auto& pr : set.parts) Terminate(pr.name);
        for (auto o : set.order)
            if (o >= kLayerCount) return "layer draw order";
        Terminate(set.overlayName);
    }
    for (auto& l : s.systemLayers) {
        Terminate(l.name);
        if (!InRange(l.slot, -1, kPoolSlotCount - 1)) return "system layer pool slot";
    }
    for (auto o : s.systemOrder)
        if (o >= kSystemLayerCount) return "system layer draw order";
    for (auto& r : s.sounds) Terminate(r.fileName);
    Terminate(s.weather.snowImage);
    Terminate(s.weather.maskName);
    for (auto& p : s.pool) {
        Terminate(p.name);
        if (p.refCount < 0) return "pool reference count";
    }
    // Indexes must lie below their array size, whereas the two choice counts below may equal it.
    if (s.currentWindow >= kWindowCount) return "current window";
    if (s.choiceCount > kChoiceCount) return "choice count";
    if (s.maskChoiceCount > kMaskChoiceCount) return "mask choice count";
    if (s.jumpDepth >= kJumpStackSize) return "JumpR depth";
    if (s.choiceMode > kChoiceMask) return "choice mode";
    return nullptr;
}

}  // namespace

// The index is set after the memset because 0 would name the first speaker.
void ClearPage(MessagePage& page) {
    std::memset(&page, 0, sizeof page);
    page.speakerIndex = -1;
}

// Priority, rate and any other field not set here keep their values, unlike in ResetLayerSet,
// which rewrites the whole record.
void ClearLayerRecord(LayerRecord& layer) {
    layer.present = 0;
    layer.blendMode = kBlendOpaque;
    std::memset(layer.name, 0, sizeof layer.name);
    layer.slot = -1;
    layer.r = layer.g = layer.b = 255;
}

// The memset also covers padding between fields. EncodeScriptState copies the record's raw memory,
// so stray bytes there would end up in the stored form.
void ResetScriptState(ScriptState& state) {
    std::memset(&state, 0, sizeof state);
    for (int i = 0; i < kWindowCount; ++i) {
        ClearPage(state.pages[i]);
        ResetWindow(state.windows[i], state.fonts[i]);
    }
    for (auto& set : state.layerSets) ResetLayerSet(set);
    for (int i = 0; i < kSystemLayerCount; ++i) {
        LayerRecord& l = state.systemLayers[i];
        l.slot = -1;
        l.priority = 100;
        l.rate = 100;
        l.r = l.g = l.b = 255;
        state.systemOrder[i] = static_cast<uint32_t>(i);
    }
}

// The stored form is the memory image itself, so a change to the layout of ScriptState changes it
// too. The text pointer is blanked in the copy only; the running record keeps its own.
std::vector<uint8_t> EncodeScriptState(const ScriptState& state) {
    std::vector<uint8_t> bytes(kScriptStateSize);
    std::memcpy(bytes.data(), &state, kScriptStateSize);
    std::memset(bytes.data() + offsetof(ScriptState, textPointer), 0, sizeof(uint32_t));
    return bytes;
}

// The size must match exactly, and neither a shorter nor a longer record is adapted. On failure
// out is untouched, and error may be null.
bool DecodeScriptState(std::span<const uint8_t> bytes, ScriptState& out, std::string* error) {
    if (bytes.size() != kScriptStateSize) {
        if (error)
            *error = "story record has " + std::to_string(bytes.size()) + " bytes, not " +
                     std::to_string(kScriptStateSize);
        return false;
    }
    // Checked in a separate copy, because CheckAndTerminate writes into the record while it
    // checks.
    auto temp = std::make_unique<ScriptState>();
    std::memcpy(temp.get(), bytes.data(), kScriptStateSize);
    temp->textPointer = 0;
    if (const char* bad = CheckAndTerminate(*temp)) {
        if (error) *error = std::string("story record: ") + bad + " out of range";
        return false;
    }
    std::memcpy(&out, temp.get(), kScriptStateSize);
    return true;
}

}  // namespace tessaroy
