// Message window and text commands: the parser's side, which changes the window, font and page
// records of the story state; drawing is the presentation side's.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/sjis.h"
#include "script/command_table.h"

namespace tessaroy {

namespace {

// Handlers for the window, font, ruby and page commands, gathered in one table that WindowCommands
// hands out as a span. A handler reads its arguments through CScriptData, writes the current
// window, font or page record or a field of the story state, and returns a StepResult to its
// caller. Numbers from the script are limited before they reach position, size, colour and
// priority fields. Handlers that change a window's frame, place or page contents return k14, while
// text and font changes return k1.
constexpr StepResult k1 = StepResult::kExecute;
constexpr StepResult k14 = StepResult::kWindows;

// Only a match with ON counts as on, so a misspelt word turns the setting off rather than leaving
// it as it was.
bool On(const CScriptData& d) {
    return d.ArgIs(0, "ON");
}
// Saturates instead of truncating: 300 becomes 255, where a bare cast would give 44, and -5
// becomes 0.
uint8_t Byte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}
// Window and text positions are kept within this many pixels of the screen, so that what is
// drawn relative to them (cells, the wait icon) stays far from overflowing.
constexpr int32_t kPositionLimit = 100000;
int32_t Position(int32_t v) {
    return std::clamp(v, -kPositionLimit, kPositionLimit);
}
// The sum arrives in 64 bits so that it can be limited before it is narrowed: 25 + 2147483647 ends
// at 2147483647 instead of turning negative.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

StepResult WinFrame(CScriptData& d) {
    d.CurrentWindow().frameOn = On(d) ? 1 : 0;
    return k14;
}

StepResult WinClear(CScriptData& d) {
    ClearPage(d.CurrentPage());
    return k14;
}

StepResult WinPos(CScriptData& d) {
    WindowRecord& w = d.CurrentWindow();
    w.x = d.ArgIs(0, "def") ? 10 : Position(d.ArgValue(0));
    // The default top depends on the window's mode and uses the same numbers as WinMode. Each
    // coordinate is tested on its own, so one may be def and the other a number.
    w.y = d.ArgIs(1, "def") ? (w.novel ? 10 : 410) : Position(d.ArgValue(1));
    return k14;
}

StepResult WinFontColor(CScriptData& d) {
    FontRecord& f = d.CurrentFont();
    f.r = Byte(d.ArgValue(0));
    f.g = Byte(d.ArgValue(1));
    f.b = Byte(d.ArgValue(2));
    return k1;
}

StepResult WinFontColorOff(CScriptData& d) {
    FontRecord& f = d.CurrentFont();
    f.r = f.g = f.b = 255;
    return k1;
}

StepResult WinFontSize(CScriptData& d) {
    FontRecord& f = d.CurrentFont();
    // The arguments are added to a base cell of 25: 0 keeps 25, and -5 with 3 gives a cell of 20 x
    // 28.
    f.cellWidth = Saturate(int64_t{25} + d.ArgValue(0));
    f.cellHeight = Saturate(int64_t{25} + d.ArgValue(1));
    return k1;
}

StepResult WinCurrent(CScriptData& d) {
    int32_t n = d.ArgValue(0);
    // Checked before the cast below, which would turn a negative number into a huge window index.
    // After a bad number the earlier selection stays.
    if (n < 0 || n >= kWindowCount) {
        d.ReportError("window number " + std::to_string(n) + " outside 0..2; ignored");
        return StepResult::kIgnored;
    }
    d.State().currentWindow = static_cast<uint32_t>(n);
    return k1;
}

// The digits of n, with a comma before every third digit from the right when asked, each
// character made full-width when asked.
std::string NumberText(uint32_t n, bool full, bool comma) {
    std::string digits = std::to_string(n);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // The comma depends on the digits still to come: in 1234567 there are 6 left at i = 1 and
        // 3 left at i = 4, which gives 1,234,567. The test i > 0 keeps 123 from starting with a
        // comma.
        if (comma && i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    if (!full) return text;
    std::string wide;
    for (char c : text) {
        if (c == ',') {
            wide += "\x81\x43";  // ，
        } else {
            // Full-width digits are consecutive in CP932, starting at 82 4F, so 7 becomes 82 56.
            wide += '\x82';
            wide += static_cast<char>(0x4F + (c - '0'));  // ０..９
        }
    }
    return wide;
}

StepResult WinNumber(CScriptData& d) {
    uint32_t n = static_cast<uint32_t>(d.ArgValue(0));
    d.AppendText(NumberText(n, d.ArgIs(1, "Full"), d.ArgIs(2, "Comma")));
    return k1;
}

StepResult WinRubi(CScriptData& d) {
    MessagePage& page = d.CurrentPage();
    std::string_view base = d.Arg(0);
    // A full page costs only the reading; the base text is still appended below. The record is
    // made before AppendText runs, because firstCell has to be the cell count at which the base
    // text begins.
    if (page.rubyCount >= kPageRubies) {
        d.ReportError("more than 16 rubies on one page; the reading is dropped");
    } else {
        // An icon reference counts as the one full-width cell it becomes.
        int32_t length = 0;
        // The length counts bytes, so a two-byte character adds 2 and a one-byte character 1; one
        // of the first and two of the second give 4. A brace for which no end is found is measured
        // as an ordinary character.
        for (size_t i = 0; i < base.size();) {
            if (base[i] == '{') {
                size_t close = IconReferenceEnd(base, i);
                if (close != std::string_view::npos) {
                    length += 2;
                    i = close + 1;
                    continue;
                }
            }
            size_t n = SjisCharLen(base.data() + i, base.data() + base.size());
            length += static_cast<int32_t>(n);
            i += n;
        }
        RubyRecord& r = page.rubies[page.rubyCount++];
        r.firstCell = page.cellCount;
        if (!CopyField(r.text, d.Arg(1))) d.ReportError("ruby reading longer than 15 bytes; cut");
        r.baseLength = length;
    }
    d.AppendText(base);
    return k1;
}

StepResult WinSetPry(CScriptData& d) {
    for (int i = 0; i < kWindowCount; ++i) d.State().windows[i].priority = Byte(d.ArgValue(i));
    return k14;
}

// Changing the mode resets the window place and the text place together, so WinPos and MesPos have
// to follow this command, not precede it.
StepResult WinMode(CScriptData& d) {
    WindowRecord& w = d.CurrentWindow();
    bool novel = d.ArgIs(0, "Novel");
    w.width = 800;
    w.height = novel ? 580 : 180;
    w.x = 10;
    w.y = novel ? 10 : 410;
    w.textX = 10;
    w.textY = novel ? 10 : 410;
    w.novel = novel ? 1 : 0;
    return k14;
}

StepResult WinSetDsp(CScriptData& d) {
    d.State().windowDisplay = On(d) ? 1 : 0;
    return k14;
}

StepResult MesPos(CScriptData& d) {
    WindowRecord& w = d.CurrentWindow();
    // Here def copies the window's place as it is now; a WinPos given later does not move the text
    // with it.
    w.textX = d.ArgIs(0, "def") ? w.x : Position(d.ArgValue(0));
    w.textY = d.ArgIs(1, "def") ? w.y : Position(d.ArgValue(1));
    return k14;
}

StepResult WinImage(CScriptData& d) {
    if (!CopyField(d.CurrentWindow().imageName, d.Arg(0)))
        d.ReportError("picture name longer than 31 bytes; cut");
    return StepResult::kWindowImage;
}

StepResult CR(CScriptData& d) {
    d.AppendText("\n");
    return k1;
}

StepResult KW(CScriptData& d) {
    // The ordinal is set before NotifyClickWait, so it already belongs to this KW when the
    // notification goes out.
    d.SetCurrentKwOrdinal(d.Script().KwOrdinal(d.State().position));
    // The read flags and the backlog see the page before its segment moves on.
    d.NotifyClickWait();
    MessagePage& page = d.CurrentPage();
    // The next segment begins at the present cell count; the cells before it stay on the page.
    page.segmentStart = page.cellCount;
    return StepResult::kClickWait;
}

StepResult TW(CScriptData&) {
    return StepResult::kTimedWait;
}

StepResult SceneSet(CScriptData& d) {
    if (!CopyField(d.State().sceneTitle, d.Arg(0)))
        d.ReportError("scene title longer than 51 bytes; cut");
    return k1;
}

// Rows without a fourth value take the default presentation of CommandSpec.
const CommandSpec kCommands[] = {
    {"WinFrame", CommandId::kWinFrame, WinFrame},
    {"WinClear", CommandId::kWinClear, WinClear},
    {"WinPos", CommandId::kWinPos, WinPos},
    {"WinFontColor", CommandId::kWinFontColor, WinFontColor, Presentation::kParsed},
    {"/WinFontColor", CommandId::kWinFontColorOff, WinFontColorOff, Presentation::kParsed},
    {"WinFontSize", CommandId::kWinFontSize, WinFontSize, Presentation::kParsed},
    {"WinCurrent", CommandId::kWinCurrent, WinCurrent, Presentation::kParsed},
    {"WinNumber", CommandId::kWinNumber, WinNumber, Presentation::kParsed},
    {"WinRubi", CommandId::kWinRubi, WinRubi, Presentation::kParsed},
    {"WinSetPry", CommandId::kWinSetPry, WinSetPry},
    {"WinMode", CommandId::kWinMode, WinMode},
    {"WinSetDsp", CommandId::kWinSetDsp, WinSetDsp, Presentation::kParsed},
    {"MesPos", CommandId::kMesPos, MesPos},
    {"WinImage", CommandId::kWinImage, WinImage},
    {"CR", CommandId::kCR, CR, Presentation::kParsed},
    {"KW", CommandId::kKW, KW, Presentation::kParsed},
    {"TW", CommandId::kTW, TW},
    {"SceneSet", CommandId::kSceneSet, SceneSet, Presentation::kParsed},
};

}  // namespace

// The span stays valid for the whole run, since the table has static storage.
std::span<const CommandSpec> WindowCommands() {
    return kCommands;
}

}  // namespace tessaroy
