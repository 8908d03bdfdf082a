// Runs the option dialog's model through the UI layer.
#include "ui/option_dialog.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "effects/surface_ops.h"
#include "gfx/direct_draw_surface.h"
#include "platform/frame_sink.h"
#include "platform/glyph_service.h"
#include "platform/option_dialog_ui.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "core/sjis.h"
#include "text/text_draw.h"

namespace tessaroy {

namespace {

// Shows the option dialog and carries the player's changes into a COptionDialogModel. In each
// frame Describe copies the model into a plain view state, the UI layer edits a second copy of it,
// and Absorb hands the edited values and button presses back through the model's setters. Scripted
// lines skip the view and reach the same setters through ApplyOptionDialogLine. ShowOptionDialog
// owns the model and both view states and ties these steps together as callbacks for RunDialog;
// the model writes to the live settings only in its Update.
constexpr int32_t kSampleWidth = 220;
constexpr int32_t kSampleHeight = 100;

std::string Utf8(std::string_view cp932) {
    return Cp932ToUtf8(cp932);
}

// The view gets these as plain lists without keys, so an entry is known only by its position.
// Labels and tips of a page need not share an order: automatic page turning is third in
// messageLabels but sixth in messageTips.
OptionDialogUiTexts Texts() {
    OptionDialogUiTexts t;
    t.title = "オプション設定";
    t.tabs = {"フォント", "メッセージ", "ウィンドウ", "サウンド"};
    t.buttons = {"更新", "取り消し", "初期値"};
    t.fontLabels = {"フォント", "ｱﾝﾁｴｲﾘｱｽ", "影付き", "太字", "縁付き", "サンプル"};
    t.fontTips = {"フォントのタイプ設定です。", "文字のアンチエイリアス設定です。",
                  "文字の影付設定です。",       "文字の太字設定です。",
                  "文字の縁取り設定です。",     "設定フォントの表示領域です。"};
    t.messageLabels = {"キャラクター",
                       "キャラクター別セリフ色",
                       "自動改頁",
                       "既読色表示",
                       "テキスト表示速度",
                       "音声なし自動改頁速度",
                       "音声あり自動改頁速度",
                       "既読色の設定",
                       "速",
                       "遅"};
    t.messageTips = {"キャラクター別セリフ色適用の設定です。",
                     "キャラクター別セリフ色の設定です。",
                     "テキスト表示速度の設定です。",
                     "音声あり自動改頁速度の設定です。",
                     "音声なし自動改頁速度の設定です。",
                     "自動改頁の設定です。",
                     "既読色表示の設定です。",
                     "既読色の設定です。"};
    t.windowLabels = {"メッセージウィンドウ表示", "赤", "緑", "青", "透明度", "ウィンドウ色"};
    t.windowTips = {"メッセージウィンドウの表非表示を設定します。",
                    "ウィンドウの赤の色合を設定します。",
                    "ウィンドウの緑の色合を設定します。",
                    "ウィンドウの青の色合を設定します。",
                    "ウィンドウの透明度を設定します。",
                    "ウィンドウの赤の色合を設定します。数値は0～255の間で設定してください。",
                    "ウィンドウの緑の色合を設定します。数値は0～255の間で設定してください。",
                    "ウィンドウの青の色合を設定します。数値は0～255の間で設定してください。",
                    "ウィンドウの透明度を設定します。数値は0～255の間で設定してください。",
                    "設定されているウィンドウ色です"};
    t.soundLabels = {"BGM",
                     "効果音",
                     "音声",
                     "BGMミュート",
                     "効果音ミュート",
                     "音声ミュート",
                     "全ｻｳﾝﾄﾞﾐｭｰﾄ",
                     "音声再生中はBGMの音量を下げる"};
    t.soundTips = {"ＢＧＭのボリューム設定です。",     "効果音のボリューム設定です。",
                   "音声のボリューム設定です。",       "ＢＧＭのミュート設定です。",
                   "効果音のミュート設定です。",       "音声のミュート設定です。",
                   "サウンド全体のミュート設定です。", "音声が再生中はＢＧＭの音量を下げる。"};
    return t;
}

OptionDialogUiState Describe(const COptionDialogModel& m) {
    const SystemData& w = m.Work();
    OptionDialogUiState s;
    s.page = m.CurrentPage();
    for (const OptionFont& f : m.Fonts()) s.fonts.push_back(f.nameUtf8);
    s.selectedFont = m.SelectedFont();
    s.antiAlias = w.antiAlias;
    s.bold = w.bold;
    s.shadow = w.shadow;
    s.outline = w.outline;
    s.speakerColoursOn = w.speakerColoursOn;
    s.autoAdvance = w.autoAdvance;
    s.readColourOn = w.readColourOn;
    // The list ends at the first empty name, so an index in it is also the index SetSpeakerColour
    // takes.
    for (int32_t i = 0; i < m.SpeakerCount(); ++i) {
        s.speakers.push_back(Utf8(FieldText(w.speakerNames[i])));
        s.speakerColours.push_back(static_cast<uint32_t>(w.speakerColours[i]) & 0xFFFFFF);
    }
    s.textSpeed = w.textSpeed;
    s.autoSpeedNoVoice = w.autoSpeedNoVoice;
    s.autoSpeedVoice = w.autoSpeedVoice;
    s.readColour = m.ReadColour();
    s.windowShown = w.windowShown;
    for (int k = 0; k < 4; ++k) {
        s.window[k] = m.WindowValue(k);
        // The box text is written from the stored number each time, so a typed 300 comes back as
        // 255 in the next frame.
        std::snprintf(s.windowBoxes[k].data(), s.windowBoxes[k].size(), "%d", s.window[k]);
    }
    s.windowColour = m.WindowColour();
    for (int k = 0; k < 3; ++k) {
        s.volume[k] = m.Volume(k);
        s.mute[k] = m.Mute(k);
    }
    s.allMute = w.allMute;
    s.lowerMusic = w.lowerMusic;
    return s;
}

// What the player changed in the view, given to the model in the order the rules need.
void Absorb(COptionDialogModel& m, const OptionDialogUiState& was, const OptionDialogUiState& s,
            const OptionDialogUiActions& a) {
    // The face is set only on a click, so a stored face that is not in the list stays as it is
    // while other options are edited.
    if (a.fontClicked >= 0) m.SelectFont(a.fontClicked);
    m.SetAntiAlias(s.antiAlias);
    m.SetBold(s.bold);
    m.SetShadow(s.shadow);
    m.SetOutline(s.outline);
    m.SetSpeakerColoursOn(s.speakerColoursOn);
    m.SetAutoAdvance(s.autoAdvance);
    m.SetReadColourOn(s.readColourOn);
    m.SetTextSpeed(s.textSpeed);
    m.SetAutoSpeedNoVoice(s.autoSpeedNoVoice);
    m.SetAutoSpeedVoice(s.autoSpeedVoice);
    if (a.speakerColourIndex >= 0 && a.speakerColour != 0)
        m.SetSpeakerColour(a.speakerColourIndex, a.speakerColour);
    if (a.readColourChosen) m.SetReadColour(a.readColour);
    m.SetWindowShown(s.windowShown);
    // A typed box is taken instead of its trackbar. A trackbar is passed on only when it moved:
    // with was at 100 and s at 120 the model gets 120, with both at 100 it gets nothing.
    for (int k = 0; k < 4; ++k) {
        if (a.typedBox == k)
            (void)m.TypeWindowValue(k, s.windowBoxes[k].data());
        else if (s.window[k] != was.window[k])
            m.SetWindowValue(k, s.window[k]);
    }
    for (int k = 0; k < 3; ++k) {
        m.SetVolume(k, s.volume[k]);
        // SetMute with off also clears the all-mute flag, so it is called only for a box that
        // changed. SetAllMute follows the loop because it overwrites all three mutes and so has
        // the last word when both change in one frame.
        if (a.muteChanged[k]) m.SetMute(k, s.mute[k]);
    }
    if (a.allMuteChanged) m.SetAllMute(s.allMute);
    m.SetLowerMusic(s.lowerMusic);
    if (a.page > 0) m.SelectPage(a.page);
    // The buttons come after the edits: Defaults then replaces the edits of this frame, and Update
    // copies them to the settings rather than leaving them behind.
    if (a.defaults) m.Defaults();
    if (a.update) m.Update();
    if (a.cancel) m.Cancel();
}

// The whole text must be a decimal number: an empty text, "12x" and " 5" are refused. For "12x"
// out has already been set to 12, so callers must not use it after false.
bool ParseNumber(std::string_view text, int32_t* out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && p == text.data() + text.size();
}

// "RRGGBB" as written (red first) to a COLORREF (red in the low byte).
bool ParseColour(std::string_view text, uint32_t* out) {
    // "FF8000" reads as v = 0xFF8000; swapping the outer bytes gives 0x0080FF, with red 0xFF
    // lowest.
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    // The length test refuses short forms such as "FFF", which would parse as a number; out is
    // written only on success.
    if (ec != std::errc() || p != text.data() + text.size() || text.size() != 6) return false;
    *out = (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
    return true;
}

}  // namespace

// ShowOptionDialog uses this list when its context supplies no fonts function. Both names are
// kept, since the model compares and stores the CP932 one and the view shows the UTF-8 one.
std::vector<OptionFont> InstalledJapaneseFonts() {
    std::vector<OptionFont> out;
    for (const FontFamily& f : CGlyphService::Global().EnumerateFamilies())
        out.push_back(OptionFont{f.nameCp932, f.nameUtf8});
    return out;
}

std::vector<uint32_t> RenderFontSample(CTextDraw& renderer, const SystemData& work, int32_t width,
                                       int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    CDirectDrawSurface surface;
    if (width <= 0 || height <= 0 || surface.Create(width, height) != 0) return pixels;
    (void)Fill(surface, 0, 0, width, height,
               static_cast<uint8_t>(std::clamp(work.windowRed, 0, 255)),
               static_cast<uint8_t>(std::clamp(work.windowGreen, 0, 255)),
               static_cast<uint8_t>(std::clamp(work.windowBlue, 0, 255)));
    const TextSettings settings = TextSettingsFrom(work);
    const std::string sample = Cp932(kFontSampleUtf8);
    int32_t i = 0;
    // The position advances by character, not by byte. The sample has seven characters, so the
    // last cell starts at x = 164 and ends at 188, inside the 220 pixels that the dialog asks for.
    for (const TextCharacter& c : SplitCharacters(sample, CTextDraw::kMaxCharacters))
        DrawStyledCharacter(renderer, surface, c.bytes, 20 + 24 * i++, 60, 24, 24, 255, 255, 255,
                            settings);
    ConvertToXrgb8888(surface.GetPixelView(), FrameRect{0, 0, width, height}, pixels.data(), width);
    return pixels;
}

// True means the line was understood, not that a value changed: a speaker index beyond the list is
// accepted here and then ignored by the model.
bool ApplyOptionDialogLine(COptionDialogModel& m, const DialogLine& line) {
    const std::string& arg = line.argument;
    int32_t n = 0;
    if (line.action == "page") return ParseNumber(arg, &n) ? (m.SelectPage(n), true) : false;
    if (line.action == "update") return m.Update(), true;
    if (line.action == "cancel") return m.Cancel(), true;
    if (line.action == "defaults") return m.Defaults(), true;
    // The font takes the whole argument and is handled before the split below, because family
    // names may contain spaces. A name that cannot be converted to CP932 becomes an empty face.
    if (line.action == "font") {
        m.SetFace(Utf8ToCp932(arg).value_or(std::string()));
        return true;
    }
    // "red 128" splits into "red" and "128". Without a space the name is the whole argument and
    // the value is empty, which the number and colour parsers refuse.
    const size_t space = arg.find(' ');
    const std::string name = arg.substr(0, space);
    const std::string value = space == std::string::npos ? "" : arg.substr(space + 1);
    if (line.action == "type") {
        static const char* kBoxes[] = {"red", "green", "blue", "alpha"};
        for (int k = 0; k < 4; ++k)
            if (name == kBoxes[k]) return (void)m.TypeWindowValue(k, value), true;
        return false;
    }
    if (line.action == "speaker") {
        uint32_t c = 0;
        if (!ParseNumber(name, &n) || !ParseColour(value, &c)) return false;
        m.SetSpeakerColour(n, c);
        return true;
    }
    if (line.action != "set") return false;
    // Handled before ParseNumber, which would refuse a hexadecimal value such as FF8000.
    if (name == "readcolour") {
        uint32_t c = 0;
        return ParseColour(value, &c) ? (m.SetReadColour(c), true) : false;
    }
    if (!ParseNumber(value, &n)) return false;
    struct Setter {
        const char* name;
        std::function<void(COptionDialogModel&, int32_t)> set;
    };
    // The number reaches the setters as parsed, since the model does the clamping. For the on/off
    // options it converts to bool, so any nonzero value, even -1, means on.
    static const Setter kSetters[] = {
        {"antialias", [](COptionDialogModel& x, int32_t v) { x.SetAntiAlias(v); }},
        {"bold", [](COptionDialogModel& x, int32_t v) { x.SetBold(v); }},
        {"shadow", [](COptionDialogModel& x, int32_t v) { x.SetShadow(v); }},
        {"outline", [](COptionDialogModel& x, int32_t v) { x.SetOutline(v); }},
        {"speakercolours", [](COptionDialogModel& x, int32_t v) { x.SetSpeakerColoursOn(v); }},
        {"textspeed", [](COptionDialogModel& x, int32_t v) { x.SetTextSpeed(v); }},
        {"auto", [](COptionDialogModel& x, int32_t v) { x.SetAutoAdvance(v); }},
        {"autospeed", [](COptionDialogModel& x, int32_t v) { x.SetAutoSpeedNoVoice(v); }},
        {"autospeedvoice", [](COptionDialogModel& x, int32_t v) { x.SetAutoSpeedVoice(v); }},
        {"readcolouron", [](COptionDialogModel& x, int32_t v) { x.SetReadColourOn(v); }},
        {"windowshown", [](COptionDialogModel& x, int32_t v) { x.SetWindowShown(v); }},
        {"red", [](COptionDialogModel& x, int32_t v) { x.SetWindowValue(0, v); }},
        {"green", [](COptionDialogModel& x, int32_t v) { x.SetWindowValue(1, v); }},
        {"blue", [](COptionDialogModel& x, int32_t v) { x.SetWindowValue(2, v); }},
        {"alpha", [](COptionDialogModel& x, int32_t v) { x.SetWindowValue(3, v); }},
        {"bgm", [](COptionDialogModel& x, int32_t v) { x.SetVolume(0, v); }},
        {"se", [](COptionDialogModel& x, int32_t v) { x.SetVolume(1, v); }},
        {"voice", [](COptionDialogModel& x, int32_t v) { x.SetVolume(2, v); }},
        {"bgmmute", [](COptionDialogModel& x, int32_t v) { x.SetMute(0, v); }},
        {"semute", [](COptionDialogModel& x, int32_t v) { x.SetMute(1, v); }},
        {"voicemute", [](COptionDialogModel& x, int32_t v) { x.SetMute(2, v); }},
        {"allmute", [](COptionDialogModel& x, int32_t v) { x.SetAllMute(v); }},
        {"lowermusic", [](COptionDialogModel& x, int32_t v) { x.SetLowerMusic(v); }},
    };
    for (const Setter& s : kSetters) {
        if (name == s.name) {
            s.set(m, n);
            return true;
        }
    }
    return false;
}

// Returns true only when the dialog was left through Update. The callbacks below capture locals by
// reference, so run must not be used after this function returns.
bool ShowOptionDialog(int32_t page, const OptionDialogContext& ctx) {
    if (!ctx.settings) return false;
    COptionDialogModel model(*ctx.settings, ctx.speakers, ctx.apply);
    model.SetFonts(ctx.fonts ? ctx.fonts() : InstalledJapaneseFonts());
    model.Show(page);
    const OptionDialogUiTexts texts = Texts();
    std::vector<uint32_t> sample;
    // shown is the model as the frame began, edited the same state after the view worked on it;
    // Absorb needs both to see which trackbars moved.
    OptionDialogUiState shown, edited;
    OptionDialogUiActions actions;
    DialogRun run;
    run.name = texts.title;
    run.draw = [&] {
        shown = Describe(model);
        // The sample is drawn again for each frame of the font page, so a changed face or style
        // shows at once. The state holds only a pointer to the pixels, so the vector must outlive
        // the draw.
        if (ctx.renderer && model.CurrentPage() == COptionDialogModel::kFontPage) {
            sample = RenderFontSample(*ctx.renderer, model.Work(), kSampleWidth, kSampleHeight);
            shown.sample = sample.data();
            shown.sampleWidth = kSampleWidth;
            shown.sampleHeight = kSampleHeight;
        }
        if (ctx.window) {
            ctx.window->NoteUiText(texts.title);
            for (const std::string& s : shown.fonts) ctx.window->NoteUiText(s);
            for (const std::string& s : shown.speakers) ctx.window->NoteUiText(s);
            auto note = [&](const auto& list) {
                for (const std::string& s : list) ctx.window->NoteUiText(s);
            };
            note(texts.tabs);
            note(texts.buttons);
            note(texts.fontLabels);
            note(texts.fontTips);
            note(texts.messageLabels);
            note(texts.messageTips);
            note(texts.windowLabels);
            note(texts.windowTips);
            note(texts.soundLabels);
            note(texts.soundTips);
        }
        edited = shown;
        actions = DrawOptionDialogUi(texts, edited);
    };
    run.afterFrame = [&] {
        Absorb(model, shown, edited, actions);
        // Clearing the actions keeps a click from being absorbed twice if no draw comes before the
        // next call.
        actions = OptionDialogUiActions{};
        return !model.Closed();
    };
    // The line acts on the model directly and shows in the next Describe. Applied between a draw
    // and its afterFrame, it could be overwritten by the edited copy.
    run.scripted = [&](const DialogLine& line) { return ApplyOptionDialogLine(model, line); };
    run.closed = [&] { return model.Closed(); };
    run.cancel = [&] { model.Cancel(); };
    (void)RunDialog(ctx.window, run);
    return model.Updated();
}

}  // namespace tessaroy
