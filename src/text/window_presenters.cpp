// The window commands' effect on the window parts.
#include "text/window_presenters.h"

#include <memory>
#include <string>

#include "core/sjis.h"
#include "script/command_presenters.h"
#include "script/scene_composer.h"
#include "script/script_data.h"
#include "text/mes_win_draw.h"

namespace tessaroy {

namespace {

// Turns a window command into changes on two system layers, the frame and the text of the current
// window. Run picks both layers by the window number and edits them, mostly from values in the
// window record, so the record must be up to date before it runs. Several commands end in Rebuild,
// which has the window parts made again and then asks for a new frame image. AddWindowPresenters
// registers one shared instance for all the commands that Run handles.
class WindowPresenter {
public:
    explicit WindowPresenter(WindowPresenterContext c) : m_c(std::move(c)) {}

    void Run(CScriptData& d) {
        ScriptState& s = d.State();
        // A number past the last window wraps round, so kWindowCount itself selects window 0.
        const int32_t w = int32_t(s.currentWindow % kWindowCount);
        LayerRecord& frame = s.systemLayers[kFrameEntry + w];
        LayerRecord& text = s.systemLayers[kTextEntry + w];
        const WindowRecord& rec = s.windows[w];
        switch (d.Command()) {
            case CommandId::kWinFrame:
                // ON shows both layers, but any other argument hides only the frame, so the text
                // can stay on the screen without it.
                if (d.ArgIs(0, "ON")) {
                    frame.shown = text.shown = 1;
                } else {
                    frame.shown = 0;
                }
                // During a hidden skip the parts are not rebuilt, but a redraw is still requested
                // because the shown flags were set.
                if (!HiddenSkip()) Rebuild(s);
                Redraw();
                return;
            case CommandId::kWinClear:
                // The page is empty now: the window shows nothing of it, nor a plate.
                Rebuild(s);
                return;
            case CommandId::kWinPos:
                frame.x = text.x = rec.x;
                frame.y = text.y = rec.y;
                return;
            case CommandId::kWinSetPry:
                // The text draws over its frame.
                for (int32_t i = 0; i < kWindowCount; ++i) {
                    // Window priorities are spread ten apart so that a frame and its text stay
                    // together: priority 3 gives 31 for the frame and 30 for the text. The layers
                    // must be sorted again afterwards.
                    s.systemLayers[kFrameEntry + i].priority = 10 * s.windows[i].priority + 1;
                    s.systemLayers[kTextEntry + i].priority = 10 * s.windows[i].priority;
                }
                SortWindowLayers(s);
                return;
            case CommandId::kWinMode:
                for (LayerRecord* entry : {&frame, &text}) {
                    entry->x = rec.x;
                    entry->y = rec.y;
                    entry->width = rec.width;
                    entry->height = rec.height;
                }
                Rebuild(s);
                return;
            case CommandId::kMesPos:
                text.shown = 1;
                text.x = rec.textX;
                text.y = rec.textY;
                Rebuild(s);
                return;
            case CommandId::kWinImage:
                WinImage(d, frame, text);
                return;
            default:
                return;
        }
    }

private:
    bool HiddenSkip() const { return m_c.hiddenSkip && m_c.hiddenSkip(); }
    void Redraw() {
        if (m_c.requestRedraw) m_c.requestRedraw();
    }
    void Rebuild(const ScriptState& s) {
        if (m_c.windows)
            m_c.windows->RebuildWindows(s.choiceMode == kChoiceText,
                                        m_c.pageWasRead && m_c.pageWasRead());
        Redraw();
    }

    // The window's picture into its frame; the text gets a grey half-transparent surface of the
    // picture's size. A picture that cannot be loaded leaves the window without a frame and its
    // text where it was.
    void WinImage(CScriptData& d, LayerRecord& frame, LayerRecord& text) {
        if (!m_c.composer) return;
        // Visibility and position of both layers are kept here and written back once the layers
        // are filled, so a new picture changes neither.
        const uint32_t frameShown = frame.shown, textShown = text.shown;
        const int32_t fx = frame.x, fy = frame.y, tx = text.x, ty = text.y;
        const std::string name(FieldText(d.CurrentWindow().imageName));
        m_c.composer->LoadLayer(frame, name, &d);
        frame.shown = frameShown;
        frame.x = fx;
        frame.y = fy;
        frame.blendMode = kBlendAlpha;
        if (m_c.composer->Pool().Surface(frame.slot) == nullptr) {
            Redraw();
            return;
        }
        // The text takes its size from the frame, so this must follow the load.
        m_c.composer->ColourLayer(text, frame.width, frame.height, 128, 128, 128, 128);
        text.shown = textShown;
        text.x = tx;
        text.y = ty;
        Redraw();
    }

    WindowPresenterContext m_c;
};

}  // namespace

void AddWindowPresenters(CCommandPresenters& presenters, WindowPresenterContext context) {
    // The handlers share ownership of the presenter, which therefore lives until the last of them
    // is destroyed. The objects the context points to must live as long.
    auto presenter = std::make_shared<WindowPresenter>(std::move(context));
    for (CommandId id :
         {CommandId::kWinFrame, CommandId::kWinClear, CommandId::kWinPos, CommandId::kWinSetPry,
          CommandId::kWinMode, CommandId::kMesPos, CommandId::kWinImage})
        presenters.Add(id, [presenter](CScriptData& d) { presenter->Run(d); });
}

}  // namespace tessaroy
