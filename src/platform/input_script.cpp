// The input-file reader.
#include "platform/input_script.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "platform/messages.h"

namespace tessaroy {

namespace {

// Reads a whole script in one forward pass and returns either the full list of messages or only an
// error that names the line. Each line loses its '#' comment, is split into words, must carry a
// frame number that does not go backwards, and is then dispatched on its upper-cased event word.
// The pointer position and the held buttons and modifier keys carry over from line to line, so
// what a line emits can depend on the lines before it. Key names are resolved by a lookup that
// also serves callers directly, and numbers pass through one range-checked parser.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The string must be a number from end to end: "12px", an empty string and "+5" all fail, since
// from_chars takes no plus sign. *out is written only on success.
bool ParseInt(const std::string& s, long long lo, long long hi, long long* out) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

constexpr intptr_t kKeyDownParam = 1;
// Bit 30 says the key was down before this message and bit 31 that it is being released; the low 1
// is the repeat count.
constexpr intptr_t kKeyUpParam = 1 | (intptr_t{1} << 30) | (intptr_t{1} << 31);
// The context bit, set while Alt is held; it is added to the down or up value for system keys.
constexpr intptr_t kAltParam = intptr_t{1} << 29;

}  // namespace

uint32_t VirtualKeyFromName(std::string_view name) {
    std::string u = Upper(name);
    struct Named {
        const char* name;
        uint32_t vk;
    };
    static const Named kNames[] = {
        {"RETURN", VK_RETURN},   {"ENTER", VK_RETURN},  {"ESCAPE", VK_ESCAPE}, {"SPACE", VK_SPACE},
        {"CONTROL", VK_CONTROL}, {"SHIFT", VK_SHIFT},   {"UP", VK_UP},         {"DOWN", VK_DOWN},
        {"LEFT", VK_LEFT},       {"RIGHT", VK_RIGHT},   {"PRIOR", VK_PRIOR},   {"NEXT", VK_NEXT},
        {"DELETE", VK_DELETE},   {"BACK", VK_BACK},     {"TAB", VK_TAB},       {"HOME", VK_HOME},
        {"END", VK_END},         {"INSERT", VK_INSERT},
    };
    for (const Named& n : kNames)
        if (u == n.name) return n.vk;
    // Letter and digit keys have their upper-case ASCII code as virtual key, so "a" gives 0x41. A
    // lone "F" is answered here as the letter, before the function keys are tried.
    if (u.size() == 1 && (std::isupper(static_cast<unsigned char>(u[0])) ||
                          std::isdigit(static_cast<unsigned char>(u[0]))))
        return static_cast<uint32_t>(u[0]);
    if (u.size() >= 2 && u[0] == 'F') {
        long long n;
        // "F5" gives VK_F1 + 4; "F13" is out of range and falls through to 0.
        if (ParseInt(u.substr(1), 1, 12, &n)) return VK_F1 + static_cast<uint32_t>(n - 1);
    }
    return 0;
}

std::optional<std::vector<ScriptedMessage>> ParseInputScript(std::string_view text,
                                                             std::string* error) {
    std::vector<ScriptedMessage> out;
    uint32_t lastFrame = 0;
    uintptr_t held = 0;  // MK_ flags of the buttons and keys held down by the script
    // The last position a line named, used by WHEEL and by UP without coordinates; it is (0, 0)
    // until a line sets it.
    int lastX = 0, lastY = 0;
    size_t pos = 0;
    int lineNo = 0;
    auto fail = [&](const std::string& why) -> std::optional<std::vector<ScriptedMessage>> {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // The last line may lack its newline.
        if (nl == std::string_view::npos) nl = text.size();
        std::string line(text.substr(pos, nl - pos));
        pos = nl + 1;
        ++lineNo;
        // This cut comes before the event is known, so the text of a DIALOG line ends at a '#' as
        // well.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty()) continue;
        if (words.size() < 2) return fail("expected FRAME EVENT");
        long long frame;
        if (!ParseInt(words[0], 0, 0xFFFFFFFFll, &frame))
            return fail("bad frame number " + words[0]);
        // Equal frame numbers are fine: several lines may feed one frame, and they keep their file
        // order.
        if (frame < lastFrame)
            return fail("frame " + words[0] + " comes after frame " + std::to_string(lastFrame));
        // Must be set before any event is handled, because emit stamps each message with it.
        lastFrame = static_cast<uint32_t>(frame);
        std::string event = Upper(words[1]);
        auto emit = [&](uint32_t msg, uintptr_t w, intptr_t l) {
            out.push_back(ScriptedMessage{lastFrame, msg, w, l});
        };
        auto argCount = [&](size_t n) { return words.size() == n + 2; };
        auto point = [&](size_t first, intptr_t* l) {
            long long x, y;
            // The remembered position changes only once both coordinates have parsed. The range is
            // that of a signed 16-bit value, as the packed parameter holds each coordinate in 16
            // bits.
            if (!ParseInt(words[first], -32768, 32767, &x) ||
                !ParseInt(words[first + 1], -32768, 32767, &y))
                return false;
            lastX = static_cast<int>(x);
            lastY = static_cast<int>(y);
            *l = MakePointParam(lastX, lastY);
            return true;
        };
        auto key = [&](uint32_t* vk) {
            *vk = VirtualKeyFromName(words[2]);
            return *vk != 0;
        };

        intptr_t l;
        uint32_t vk;
        if (event == "CLICK" || event == "RCLICK" || event == "DOWN") {
            // The count is tested first, which keeps point from indexing past the end of words.
            if (!argCount(2) || !point(2, &l)) return fail(words[1] + " needs X Y");
            bool right = event == "RCLICK";
            emit(WM_MOUSEMOVE, held, l);
            uintptr_t button = right ? MK_RBUTTON : MK_LBUTTON;
            // The pressed button is part of its own down message but not yet of held. With the
            // left button held by an earlier DOWN, RCLICK sends the flags 1 (move), 3 (right down)
            // and 1 (right up).
            emit(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, held | button, l);
            if (event == "DOWN") {
                held |= MK_LBUTTON;
            } else {
                emit(right ? WM_RBUTTONUP : WM_LBUTTONUP, held, l);
            }
        } else if (event == "UP") {
            if (argCount(2)) {
                if (!point(2, &l)) return fail("up needs X Y or nothing");
                // The move still carries the left button flag, so it reads as the end of a drag;
                // the flag is cleared only afterwards, and the up message goes out without it.
                emit(WM_MOUSEMOVE, held, l);
            } else if (argCount(0)) {
                l = MakePointParam(lastX, lastY);
            } else {
                return fail("up needs X Y or nothing");
            }
            held &= ~uintptr_t{MK_LBUTTON};
            emit(WM_LBUTTONUP, held, l);
        } else if (event == "MOVE") {
            if (!argCount(2) || !point(2, &l)) return fail("move needs X Y");
            emit(WM_MOUSEMOVE, held, l);
        } else if (event == "KEY" || event == "KEYDOWN" || event == "KEYUP" || event == "ALT") {
            if (!argCount(1) || !key(&vk)) return fail(words[1] + " needs a key name");
            if (event == "ALT") {
                emit(WM_SYSKEYDOWN, vk, kKeyDownParam | kAltParam);
                emit(WM_SYSKEYUP, vk, kKeyUpParam | kAltParam);
            } else {
                // KEY passes both tests and sends a press and a release; KEYDOWN and KEYUP each
                // send one half.
                if (event != "KEYUP") emit(WM_KEYDOWN, vk, kKeyDownParam);
                if (event != "KEYDOWN") emit(WM_KEYUP, vk, kKeyUpParam);
                // Only Control and Shift have a flag in mouse messages; other keys give 0 and
                // leave held as it is. KEY does not touch held either, so a modifier lasts across
                // lines only between KEYDOWN and KEYUP.
                uintptr_t flag = vk == VK_CONTROL ? MK_CONTROL : vk == VK_SHIFT ? MK_SHIFT : 0;
                if (event == "KEYDOWN") held |= flag;
                if (event == "KEYUP") held &= ~flag;
            }
        } else if (event == "WHEEL") {
            long long notches;
            // The limit keeps the product in 16 bits: 273 * 120 = 32760 fits, 274 * 120 = 32880
            // would not.
            if (!argCount(1) || !ParseInt(words[2], -273, 273, &notches))
                return fail("wheel needs a notch count");
            // Going through the unsigned type stops the sign from spreading over the upper bits:
            // one notch back is -120, which becomes 0xFF88 and lands in the high word above the
            // held flags.
            uint16_t delta = static_cast<uint16_t>(static_cast<int16_t>(notches * WHEEL_DELTA));
            emit(WM_MOUSEWHEEL, (uintptr_t{delta} << 16) | held, MakePointParam(lastX, lastY));
        } else if (event == "COMMAND") {
            long long id;
            if (!argCount(1) || !ParseInt(words[2], 0, 0xFFFF, &id))
                return fail("command needs an id");
            emit(WM_COMMAND, static_cast<uintptr_t>(id), 0);
        } else if (event == "DIALOG") {
            if (words.size() < 3) return fail("dialog needs an action");
            // The rest of the line as written: a comment typed into a dialog may hold spaces.
            const size_t at = line.find(words[1]) + words[1].size();
            // The search uses the word as typed, since line was not upper-cased. The result begins
            // with the blank after the event word, and inner runs of spaces survive, unlike in
            // words.
            out.push_back(ScriptedMessage{lastFrame, 0, 0, 0, line.substr(at)});
        } else if (event == "CLOSE") {
            if (!argCount(0)) return fail("close takes nothing");
            emit(WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (event == "MSG") {
            // A recorded message as the window system gave it.
            long long m, w, lp;
            // Message 0 is refused because it marks dialog and clock entries. The last value may
            // be written signed or as an unsigned 32-bit number. Such a line changes neither held
            // nor the remembered position.
            if (!argCount(3) || !ParseInt(words[2], 1, 0xFFFFFFFFll, &m) ||
                !ParseInt(words[3], 0, 0xFFFFFFFFll, &w) ||
                !ParseInt(words[4], -2147483648ll, 0xFFFFFFFFll, &lp))
                return fail("msg needs MESSAGE WPARAM LPARAM");
            emit(static_cast<uint32_t>(m), static_cast<uintptr_t>(w), static_cast<intptr_t>(lp));
        } else if (event == "CLOCK" || event == "START") {
            // Recorded times: where the frame's sleeps ended, or where the clock started.
            ScriptedMessage times{lastFrame, 0, 0, 0};
            for (size_t i = 2; i < words.size(); ++i) {
                long long t;
                if (!ParseInt(words[i], 0, 0xFFFFFFFFll, &t))
                    return fail(words[1] + " needs times in milliseconds");
                times.clock.push_back(static_cast<uint32_t>(t));
            }
            times.clockStart = event == "START";
            // CLOCK takes one or more times, START exactly one.
            if (times.clock.empty() || (times.clockStart && times.clock.size() != 1))
                return fail(event == "START" ? "start needs one time" : "clock needs its times");
            out.push_back(std::move(times));
        } else {
            return fail("unknown event " + words[1]);
        }
    }
    return out;
}

}  // namespace tessaroy
