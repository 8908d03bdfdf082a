// The command line.
#include "app/command_line.h"

#include <charconv>

#include "platform/message_box.h"

namespace tessaroy {

namespace {
// Turns the program's arguments into a settings record, or into one error message. The arguments
// are first joined into one text, which is searched for the bitmap switch, and then walked one by
// one, with options that need a value consuming the next argument. Numbers must be plain decimal
// digits filling the whole string. The caller's record is written only when every argument was
// accepted.
bool ParseNumber(const std::string& s, uint64_t* out) {
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return false;
    *out = v;
    return true;
}
}  // namespace

// The search is case-sensitive and ignores argument boundaries, so the switch may stand anywhere
// in the text, in either spelling.
int32_t FindUseDib(const std::string& text) {
    return text.find("/USEDIB") != std::string::npos || text.find("-USEDIB") != std::string::npos
               ? 1
               : 0;
}

const char* UsageText() {
    return "usage: tessaroy [options]\n"
           "  /USEDIB | -USEDIB        draw through device-independent bitmaps\n"
           "  --install-file PATH      read the installation from PATH instead of the user's "
           "installation file\n"
           "  --install GAMEDIR        write the user's installation file for the game in GAMEDIR, "
           "then exit\n"
           "  --pixel-format FMT       force the back buffer's format: 555, 565, 888 or 8888\n"
           "  --fullscreen | --window  start in full screen or in a window, whatever the saved "
           "setting says\n"
           "  --headless               no display and no sound device; the virtual clock\n"
           "  --frames N               end after N frames\n"
           "  --input FILE             read input events from FILE\n"
           "  --scripts DIR            read scripts and tables from DIR instead of the script "
           "archive\n"
           "  --record FILE            write what the player does to FILE, for --headless --input\n"
           "  --capture-audio FILE     write everything the sound device plays to FILE (WAVE)\n"
           "  --screenshot N:FILE      write the frame to FILE (PNG) after frame N; may repeat\n"
           "  --answer WORD            how message boxes are answered when headless: ok, cancel, "
           "yes, no\n"
           "  --log FILE               switch the error log on and write it to FILE\n"
           "  --renderer WHICH         draw the window with gl, software or auto (software where "
           "there is no graphics device)\n"
           "  --help, --version\n";
}

// On failure the output record is left untouched and the reason goes to error, which may be null.
// A repeated option overrides the earlier one, except screenshots, which add up.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
    CommandLine cl;
    for (size_t i = 0; i < args.size(); ++i) {
        // Arguments are joined by single spaces without quoting, so "a" and "-USEDIB" become "a
        // -USEDIB"; the original boundaries cannot be recovered from this text.
        if (i) cl.text += ' ';
        cl.text += args[i];
    }
    cl.useDib = FindUseDib(cl.text);
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves the index past it, so the loop does not read it as an
        // option. It is taken as it stands: in "--log --headless" the log file is named
        // "--headless". False means that the arguments ran out.
        auto value = [&](std::string* v) {
            if (i + 1 >= args.size()) return false;
            *v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--install-file") {
            if (!value(&cl.installFile)) return fail("--install-file needs a path");
        } else if (a == "--install") {
            if (!value(&cl.installGameDir)) return fail("--install needs a game folder");
        } else if (a == "--pixel-format") {
            if (!value(&v)) return fail("--pixel-format needs 555, 565, 888 or 8888");
            // Comparing with the four allowed words first means the conversion below cannot throw.
            if (v == "555" || v == "565" || v == "888" || v == "8888")
                cl.pixelFormat = std::stoi(v);
            else
                return fail("--pixel-format: " + v + " is not 555, 565, 888 or 8888");
        } else if (a == "--fullscreen") {
            // Of --fullscreen and --window the later one wins; with neither, the record keeps its
            // default.
            cl.fullScreen = 1;
        } else if (a == "--window") {
            cl.fullScreen = 0;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--frames") {
            // An empty value, "-1", "12a" and a number too large for 64 bits are all refused.
            if (!value(&v) || !ParseNumber(v, &cl.frames)) return fail("--frames needs a number");
        } else if (a == "--scripts") {
            if (!value(&cl.scriptsFolder)) return fail("--scripts needs a folder");
        } else if (a == "--input") {
            if (!value(&cl.inputFile)) return fail("--input needs a file");
        } else if (a == "--record") {
            if (!value(&cl.recordFile)) return fail("--record needs a file");
        } else if (a == "--capture-audio") {
            if (!value(&cl.captureAudio)) return fail("--capture-audio needs a file");
        } else if (a == "--screenshot") {
            size_t colon;
            uint64_t n;
            // The first colon splits the value, so "10:C:\a.png" means frame 10 and the file
            // "C:\a.png". The order of the tests matters, since the position must be found before
            // it is used. "10:" fails for lack of a file and ":a.png" for lack of a number.
            if (!value(&v) || (colon = v.find(':')) == std::string::npos || colon + 1 == v.size() ||
                !ParseNumber(v.substr(0, colon), &n))
                return fail("--screenshot needs N:FILE");
            cl.screenshots.emplace_back(n, v.substr(colon + 1));
        } else if (a == "--answer") {
            if (!value(&v)) return fail("--answer needs ok, cancel, yes or no");
            // The word is stored as a message box button code, and only these lower-case spellings
            // match.
            if (v == "ok")
                cl.answer = IDOK;
            else if (v == "cancel")
                cl.answer = IDCANCEL;
            else if (v == "yes")
                cl.answer = IDYES;
            else if (v == "no")
                cl.answer = IDNO;
            else
                return fail("--answer: " + v + " is not ok, cancel, yes or no");
        } else if (a == "--log") {
            if (!value(&cl.logFile)) return fail("--log needs a file");
        } else if (a == "--renderer") {
            if (!value(&v) || (v != "auto" && v != "gl" && v != "software"))
                return fail("--renderer needs auto, gl or software");
            cl.renderer = v;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later in the line still makes the whole
            // call fail.
            cl.help = true;
        } else if (a == "--version") {
            cl.version = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            // Only words longer than the two dashes are refused here; a bare "--" or a single-dash
            // word such as "-x" passes as plain text.
            return fail("unknown option " + a);
        }
        // Anything else is plain command-line text, searched only for the bitmap switch.
    }
    *out = std::move(cl);
    return true;
}

}  // namespace tessaroy
