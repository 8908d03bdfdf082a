// The checks: tables first (through the engine's loaders, whose reports become findings), then
// each script statement by statement, then what needs every script at once: labels that are
// named but missing, labels never reached, scripts that can run past their end.
#include "script_checker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "command_signatures.h"
#include "core/diagnostics.h"
#include "core/sjis.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "script/command_table.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "script/script_text.h"
#include "text/message_page.h"
#include "text/page_appender.h"

using namespace tessaroy;

namespace {

// Runs a game's tables and scripts through the engine's own loaders, splitter, tokenizer and page
// layout, without playing them, and collects what is wrong as findings. Run loads the tables
// first, because the later argument checks look up variables, icons, speakers and character parts
// in them. Script reads and caches one script by lower-case name and queues it, so scripts named
// by others are checked in the same pass. CheckScript then feeds each statement to Statement,
// which tokenizes it into the shared m_data and compares its arguments with the command's
// signature. Label uses are only collected on the way, and CheckLabels resolves them once no
// script is left to read.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string U(std::string_view cp932) {
    return Cp932ToUtf8(cp932);
}

bool Exists(IEntrySource* source, const std::string& name) {
    return source->EntrySize(name).has_value();
}

// A literal the engine reads as a number: blanks, one sign, at least one digit.
bool IsNumberLiteral(std::string_view s) {
    // Only the start of the text matters: " -5x" passes because a digit follows the sign, while
    // "-", "+ 5" and an empty text do not. Text after the first digit is not looked at.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}

// The literal value of a number argument, when it is one.
std::optional<long long> LiteralValue(std::string_view s) {
    if (!IsNumberLiteral(s)) return std::nullopt;
    // The view need not end in a zero byte, which atoll needs, so it is copied first. Reading
    // stops at the first character that is no digit, so "12ab" gives 12.
    return std::atoll(std::string(s).c_str());
}

// Where a label is named from, to be looked up once every script is read.
struct LabelUse {
    // Lower case because it is used directly as a key of m_scripts. The label itself keeps its
    // case and is compared exactly.
    std::string script;  // lower case
    std::string label;
    std::string file;  // the naming script, as written
    uint32_t line;
};

// One entry per script name asked for, including names that could not be read; those keep loaded
// false, so the archive is asked only once for each.
struct ScriptInfo {
    std::string name;  // as first named or listed
    CScriptText text;
    bool loaded = false;
    // Sized to the label count when the script is loaded and filled by the first half of
    // CheckLabels. The second half starts a walk from each label marked here.
    std::vector<bool> named;  // label i is named somewhere
};

// Commands after which the next statement is not run. It expects the command table's own spelling,
// so the name must have gone through FindCommand first. A name left out of this list makes the
// walk in CheckLabels carry on into the following statement.
bool IsTerminal(std::string_view canonical) {
    return canonical == "Jump" || canonical == "Return" || canonical == "TitleReturn" ||
           canonical == "SltRun" || canonical == "SltMaskRun";
}

class Checker {
public:
    // Keeps a reference to the input, which must outlive the checker. The script source has to be
    // set before CheckTables asks m_data to load anything.
    explicit Checker(const CheckInput& in) : m_in(in) {
        m_data.SetScriptSource(in.scripts);
        InstallPageAppender(m_data);
    }

    // Meant to be called once: the findings are moved out at the end, and scripts, label uses and
    // order are not reset.
    std::vector<Finding> Run() {
        // Set before the first loader runs, since problems are to be listed as findings rather
        // than shown in message boxes. The mode is not put back afterwards.
        SetMessageBoxMode(MessageBoxMode::kSilent);
        // An assignment, not an append, so it has to come before the first Add.
        m_out = m_in.readFindings;
        CheckTables();
        for (const std::string& name : m_in.scriptNames) Script(name);
        // Asked for even when the caller did not list it. If it was listed, the cached entry
        // answers and nothing is read twice.
        if (!Script("main.txt").loaded)
            Add("main.txt", 0, Severity::kError, "the first script of a new game is missing");
        for (int32_t i = 0; i < m_data.Tables().SceneCount(); ++i)
            if (const SceneEntry* scene = m_data.Tables().Scene(i)) {
                std::string name(FieldText(scene->script));
                if (!name.empty() && !Script(name).loaded)
                    Add("scene.csv", static_cast<uint32_t>(i + 1), Severity::kError,
                        "the scene's script \"" + U(name) + "\" is not in the script archive");
            }
        // Every script named on the way is checked too, so that a loose folder need not list them.
        for (size_t done = 0; done < m_order.size(); ++done) CheckScript(m_scripts[m_order[done]]);
        // Must follow the loop above: a label may be named in one script and defined in another
        // that is loaded only later.
        CheckLabels();
        std::stable_sort(m_out.begin(), m_out.end(), [](const Finding& a, const Finding& b) {
            return a.file != b.file ? a.file < b.file : a.line < b.line;
        });
        SetDataErrorObserver(nullptr);
        return std::move(m_out);
    }

private:
    // File names arrive in CP932 and are converted here, but the message is stored as it is, so
    // callers pass every piece of game text through U first.
    void Add(std::string_view fileCp932, uint32_t line, Severity s, std::string message) {
        m_out.push_back({U(fileCp932), line, s, std::move(message)});
    }
    // Error and Warn take their place from m_file and m_line, so they fit only while CheckScript
    // is walking statements. The table and label checks call Add with a place of their own.
    void Error(std::string message) { Add(m_file, m_line, Severity::kError, std::move(message)); }
    void Warn(std::string message) { Add(m_file, m_line, Severity::kWarning, std::move(message)); }

    // Reports of the engine's loaders and splitter become findings of their file and line.
    void Observe() {
        SetDataErrorObserver([this](std::string_view file, uint32_t line, std::string_view msg) {
            Add(file, line, Severity::kError, std::string(msg));
        });
    }

    void CheckTables() {
        Observe();
        if (!Exists(m_in.scripts, "num.csv")) {
            Add("num.csv", 0, Severity::kError,
                "the variable table is missing: the game cannot start");
        }
        (void)m_data.LoadDataTables();  // each problem was reported above or by the loader
        // The speaker table is optional: when name.csv is absent it is not loaded and no finding
        // is made.
        if (Exists(m_in.scripts, "name.csv")) (void)m_data.LoadSpeakerTable();
        m_data.LoadCharacterTables();
        // From here on the tables are only read, and the findings below are made by hand.
        SetDataErrorObserver(nullptr);

        const DataTables& t = m_data.Tables();
        if (m_in.pictures) {
            for (int32_t i = 0; i < t.IconCount(); ++i)
                if (auto file = t.IconFile(i);
                    file && !file->empty() && !Exists(m_in.pictures, *file))
                    Add("iconlist.csv", static_cast<uint32_t>(i + 2), Severity::kError,
                        "picture \"" + U(*file) + "\" is not in the picture archive");
            if (t.NamePlateCount() > 0 && !Exists(m_in.pictures, "namechip.bmp"))
                Add("name_plate.csv", 0, Severity::kError,
                    "the name plates' picture \"namechip.bmp\" is not in the picture archive");
            for (int32_t i = 0; i < t.PictureRowCount(); ++i)
                if (const PictureRow* row = t.Pictures(i))
                    for (const auto& pair : row->pairs)
                        if (!pair.second.empty() && !Exists(m_in.pictures, pair.second))
                            Add("cg.csv", static_cast<uint32_t>(i + 1), Severity::kError,
                                "picture \"" + U(pair.second) + "\" is not in the picture archive");
            for (const auto& [file, picture] : m_data.Characters().PictureNames())
                if (!Exists(m_in.pictures, picture))
                    Add(file, 0, Severity::kError,
                        "picture \"" + U(picture) + "\" is not in the picture archive");
        }
        if (m_in.music)
            for (int32_t i = 0; i < t.MusicCount(); ++i)
                if (auto file = t.MusicFile(i);
                    file && !file->empty() && !Exists(m_in.music, *file))
                    Add("bgm.csv", static_cast<uint32_t>(i + 1), Severity::kError,
                        "music \"" + U(*file) + "\" is not in the music archive");
    }

    // The script by name, read and split on first use.
    ScriptInfo& Script(const std::string& name) {
        std::string key = Lower(name);
        auto it = m_scripts.find(key);
        if (it != m_scripts.end()) return it->second;
        // The entry is made before reading, so a name that cannot be read is remembered too, with
        // loaded left false.
        ScriptInfo& info = m_scripts[key];
        info.name = name;
        if (auto bytes = m_in.scripts->ReadEntry(name)) {
            info.loaded = true;
            // Problems found while splitting become findings under the name given to Split. The
            // observer is cleared right after, so that it covers this script alone.
            Observe();
            info.text.Split(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                name);
            SetDataErrorObserver(nullptr);
            // Needs the label count, so it must come after Split.
            info.named.assign(info.text.LabelCount(), false);
            // Only loaded scripts are queued, and each once, since a second request returns from
            // the cache above.
            m_order.push_back(key);
        }
        return info;
    }

    void CheckScript(ScriptInfo& info) {
        m_file = info.name;
        // Each script starts with fresh story state, so text left on a page by the previous script
        // cannot count against this one. Statements are then taken in file order; jumps are not
        // followed.
        ResetScriptState(m_data.State());
        m_pageReported.fill(false);
        for (size_t i = 0; i < info.text.StatementCount(); ++i) {
            // Set before Statement runs, because Error, Warn and LabelArg all take their line from
            // it.
            m_line = info.text.Line(i);
            m_file = info.name;
            Statement(info, info.text.Statement(i));
        }
    }

    // Stops at the first bad byte, since after it the pairing of lead and trail bytes can no
    // longer be relied on, and one mistake would give a string of findings.
    void CheckEncoding(std::string_view s) {
        for (size_t i = 0; i < s.size(); ++i) {
            auto c = static_cast<unsigned char>(s[i]);
            if (IsSjisLead(c)) {
                // A lead byte at the very end gets trail 0, which falls below 0x40 and is reported
                // like any other bad trail byte.
                auto t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
                if (t < 0x40 || t == 0x7F || t > 0xFC) {
                    Error("text that is not Shift-JIS (CP932): a lead byte without its trail byte");
                    return;
                }
                // Steps over the trail byte, which could otherwise be taken for a lead byte or a
                // stray one.
                ++i;
            } else if (c == 0x80 || c == 0xA0 || c >= 0xFD) {
                Error("text that is not Shift-JIS (CP932): byte " + std::to_string(c));
                return;
            }
        }
    }

    // Sorts a statement by its first bytes: speaker, "#", plain text, or command when it starts
    // with "<". For a command, TokeniseOnly leaves the name and arguments in m_data, and the
    // checks below read them from there, so nothing may tokenize another statement until they are
    // done.
    void Statement(ScriptInfo& info, const std::string& st) {
        CheckEncoding(st);
        // The bytes 0x81 0x79 are the opening bracket 【 in Shift-JIS, which marks a speaker line.
        if (st.size() >= 2 && static_cast<unsigned char>(st[0]) == 0x81 &&
            static_cast<unsigned char>(st[1]) == 0x79) {
            (void)m_data.ParseCommand(st.data(), st.size());  // the page's speaker
            std::string speaker(m_data.Arg(0));
            bool known = false;
            for (const SpeakerEntry& s : m_data.Speakers()) known |= s.name == speaker;
            // With no speakers loaded the warning is left out; otherwise a game without name.csv
            // would get one for every speaker line.
            if (!known && !m_data.Speakers().empty())
                Warn("speaker \"" + U(speaker) + "\" is not in name.csv: no colour of its own");
            return;
        }
        if (!st.empty() && st[0] == '#') return;
        if (st.empty() || st[0] != '<') {
            Icons(st);
            // Text is really laid out on the current page, because CheckPage judges the page as it
            // stands after this statement.
            m_data.AppendText(st);
            CheckPage();
            return;
        }
        if (m_data.TokeniseOnly(st) != StepResult::kNothing) {
            Error("command that cannot be read: " + U(st));
            return;
        }
        // From here on the name in the command table is used instead of the spelling in the
        // script, so the comparisons below need only one form.
        const CommandSpec* spec = FindCommand(m_data.CommandName());
        if (!spec) {
            Error("unknown command \"" + U(m_data.CommandName()) + "\"");
            return;
        }
        std::string_view canonical = spec->name;
        // Compares the whole statement, so a different case, a blank or an argument is enough for
        // the warning.
        if (canonical == "KW" && st != "<KW>")
            Warn("click wait written \"" + U(st) + "\": write \"<KW>\"");
        const CommandSignature* sig = FindSignature(canonical);
        if (!sig) {
            Error("command \"" + std::string(canonical) + "\" has no argument list in the checker");
            return;
        }
        // Commands marked kAnything skip the general argument check, but the special cases below
        // still apply to them.
        if (sig->required != kAnything) Arguments(info, *sig);
        if (canonical == "ChrSetEx") Composition();
        if (canonical == "QuilmEffect" && m_data.ArgIs(0, "ON")) Picture(m_data.Arg(1));
        // Without a name the picture looked for is "yuki.bmp", so that file must then be in the
        // archive.
        if (canonical == "Snow" && m_data.ArgIs(0, "ON"))
            Picture(m_data.Arg(1).empty() ? std::string_view("yuki.bmp") : m_data.Arg(1));
        if (canonical == "WinRubi") Icons(m_data.Arg(0));
        // The page as the player will see it: the commands that change it run their parser side.
        static const std::set<std::string_view> pageCommands = {
            "WinClear", "WinCurrent", "WinFontSize", "CR",           "WinNumber",    "WinRubi",
            "WinMode",  "WinPos",     "MesPos",      "WinFontColor", "/WinFontColor"};
        if (pageCommands.count(canonical)) {
            // The window is noted before the command runs, so that after a WinClear the flag of
            // the page it was given for is lifted and a later overflow there is reported again.
            int32_t before = static_cast<int32_t>(m_data.State().currentWindow);
            (void)m_data.ParseCommand(st.data(), st.size());  // only the story state changes
            if (canonical == "WinClear") m_pageReported[static_cast<size_t>(before) % 3] = false;
            CheckPage();
        }
    }

    void Icons(std::string_view text) {
        // Walks whole characters, not bytes: 0x7B and 0x7D, the braces, can also be the second
        // byte of a Shift-JIS character. In "ab{heart}c" the name looked up is "heart" and the
        // walk goes on at "c".
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            if (*p == '{') {
                const char* q = p + 1;
                while (q < end && *q != '}') q += SjisCharLen(q, end);
                // A brace that is never closed ends the walk without a finding.
                if (q >= end) return;
                std::string name(p + 1, q);
                if (m_data.Tables().FindIcon(name) < 0)
                    Warn("icon \"" + U(name) + "\" is not in iconlist.csv: nothing is shown");
                p = q + 1;
            } else {
                p += SjisCharLen(p, end);
            }
        }
    }

    void CheckPage() {
        uint32_t w = m_data.State().currentWindow % 3;
        // One warning per window is enough; without this, every further statement on a full page
        // would repeat it. The flag is lifted by WinClear and at the start of each script.
        if (m_pageReported[w]) return;
        const MessagePage& page = m_data.State().pages[w];
        const WindowRecord& win = m_data.State().windows[w];
        std::string why;
        // A full cell array counts as overflow, which is why the message gives one character less
        // than kPageCells. The layout is then not examined further.
        if (page.cellCount >= kPageCells) {
            why = "it holds more than " + std::to_string(kPageCells - 1) + " characters";
        } else {
            for (int32_t i = 0; i < page.cellCount; ++i)
                if (!CellPlaced(page.cells[i])) {
                    why = "it runs past 30 lines";
                    break;
                }
        }
        // With textY at 450, an extent of 120 gives exactly 600 and passes, while 121 is reported.
        if (why.empty() && win.textY + 30 + page.extentHeight > 600)
            why = "its text runs below the screen";
        if (why.empty()) return;
        m_pageReported[w] = true;
        Warn("the page of window " + std::to_string(w) + " overflows: " + why +
             " (a WinClear or KW is missing?)");
    }

    // Arguments 1 to 3 are character, pose and part. The part is looked up only when the base
    // exists, so a wrong pose gives one error instead of two.
    void Composition() {
        std::string c(m_data.Arg(1)), pose(m_data.Arg(2)), part(m_data.Arg(3));
        if (!m_data.Characters().FindBase(c, pose))
            Error("no base picture for character \"" + U(c) + "\" in pose \"" + U(pose) +
                  "\" in c_base.csv");
        else if (!m_data.Characters().FindPart(c, pose, part))
            Error("no part \"" + U(part) + "\" of character \"" + U(c) + "\" in pose \"" + U(pose) +
                  "\" in c_parts.csv");
    }

    // Called for commands with a picture argument and for picture arguments of transitions and
    // effects. An over-long name is still looked up, so it can give two findings.
    void Picture(std::string_view name) {
        if (name.empty()) {
            Error("a picture is needed");
            return;
        }
        if (name.size() > 31) Error("picture name \"" + U(name) + "\" longer than 31 bytes");
        if (m_in.pictures && !Exists(m_in.pictures, std::string(name)))
            Error("picture \"" + U(name) + "\" is not in the picture archive");
    }

    // The index i serves only the message, which counts arguments from 1. An empty argument passes
    // unless it is required.
    void Number(int i, std::string_view a, bool required) {
        if (a.empty()) {
            if (required) Error("argument " + std::to_string(i + 1) + " is empty");
            return;
        }
        // Either reading is enough: a declared variable or a text that starts like a number.
        if (m_data.Vars().Exists(a) || IsNumberLiteral(a)) return;
        Error("\"" + U(a) + "\" is neither a number nor a variable of num.csv");
    }

    // The keyword, when there is one, is accepted before anything else. An empty keyword means
    // that the command has none.
    void Index(int i, std::string_view a, long long limit, std::string_view all) {
        if (!all.empty() && AsciiEqualNoCase(a, all)) return;
        Number(i, a, true);
        // Only a literal can be judged here, since a variable's value is known only in play. With
        // a limit of 5, "4" passes and "5" gives "index 5 outside 0..4".
        if (auto v = LiteralValue(a); v && (*v < 0 || *v >= limit))
            Error("index " + std::to_string(*v) + " outside 0.." + std::to_string(limit - 1));
    }

    void LabelArg(ScriptInfo& info, std::string_view label, std::string_view script) {
        if (label.empty()) {
            // A script without a label is fine: there is nothing to look up, and CheckLabels
            // starts a walk at the top of each loaded script anyway.
            if (script.empty()) Error("a label is needed");
            return;
        }
        // Without a script the label belongs to the script being checked. The place of use is
        // stored too, because m_line will have moved on when the label is looked up.
        std::string target = script.empty() ? info.name : std::string(script);
        m_labels.push_back({Lower(target), std::string(label), m_file, m_line});
    }

    // Checks a transition or effect name and what follows it. The name stands at argument first
    // and its own arguments come after, so their number depends on the name and not on the
    // command's signature.
    void Transition(std::span<const NamedForm> forms, int first, const char* what,
                    bool allowEmpty) {
        std::string_view name = m_data.Arg(first);
        if (name.empty() && allowEmpty) return;
        const NamedForm* form = nullptr;
        for (const NamedForm& f : forms)
            if (AsciiEqualNoCase(f.name, name)) form = &f;
        if (!form) {
            Error(std::string("unknown ") + what + " \"" + U(name) + "\"");
            return;
        }
        // With the name at argument 2 and five arguments in all, 5 - 2 - 1 leaves 2 for the form.
        int given = m_data.ArgCount() - first - 1;
        int wanted = static_cast<int>(form->args.size());
        if (given < wanted)
            Error(std::string(what) + " " + std::string(form->name) + " needs " +
                  std::to_string(wanted) + " argument(s) after its name, has " +
                  std::to_string(given));
        else if (given > wanted)
            Warn(std::string(what) + " " + std::string(form->name) + " takes " +
                 std::to_string(wanted) + " argument(s) after its name; the rest are ignored");
        // Bounded by both counts, so missing arguments are not reported a second time as empty,
        // and surplus ones are not checked.
        for (int k = 0; k < wanted && k < given; ++k) {
            std::string_view a = m_data.Arg(first + 1 + k);
            if (form->args[static_cast<size_t>(k)] == ArgKind::kNumber)
                Number(first + 1 + k, a, true);
            if (form->args[static_cast<size_t>(k)] == ArgKind::kPicture) Picture(a);
        }
    }

    void Conditions() {
        // Conditions stand at the odd positions 1, 3, 5 and so on, up to the last argument given;
        // those between them are not examined here.
        for (int i = 1; i < m_data.ArgCount(); i += 2) {
            std::string_view c = m_data.Arg(i);
            ConditionParts parts = SplitCondition(c);
            static const std::set<std::string_view> ops = {"==", "!=", "<", ">", "<=", ">="};
            if (parts.op.empty()) {
                Error("condition \"" + U(c) + "\" has no comparison" +
                      (c.find('>') == std::string_view::npos ? "" : " (put it in parentheses)"));
                continue;
            }
            // An operator beginning with "=" is accepted whatever follows; any other must be in
            // the list exactly.
            if (parts.op[0] != '=' && !ops.count(parts.op))
                Error("\"" + U(parts.op) + "\" is not a comparison");
            Number(i, parts.left, true);
            Number(i, parts.right, true);
        }
    }

    void Arguments(ScriptInfo& info, const CommandSignature& sig) {
        const int n = m_data.ArgCount();
        const std::string name(sig.name);
        // Stops at too few arguments, so that the missing ones do not each give an error of their
        // own.
        if (n < sig.required) {
            Error(name + " needs " + std::to_string(sig.required) + " argument(s), has " +
                  std::to_string(n));
            return;
        }
        // When the last kind is a transition, effect or condition, its checker reads all remaining
        // arguments itself, so a count above the signature's size is no surplus.
        bool rest = !sig.args.empty() &&
                    (sig.args.back() == ArgKind::kTransition ||
                     sig.args.back() == ArgKind::kEffect || sig.args.back() == ArgKind::kCondition);
        if (!rest && n > static_cast<int>(sig.args.size()))
            Warn(name + " takes at most " + std::to_string(sig.args.size()) +
                 " argument(s); the rest are ignored");
        // Channel and fade carry over from one argument to a later one: the channel chooses the
        // archive for the sound, and a fade makes an optional number after it required. Signatures
        // must therefore list them in that order.
        int channel = -1;
        bool fade = false;
        for (int i = 0; i < n && i < static_cast<int>(sig.args.size()); ++i) {
            std::string_view a = m_data.Arg(i);
            bool required = i < sig.required;
            switch (sig.args[static_cast<size_t>(i)]) {
                case ArgKind::kAny:
                    break;
                case ArgKind::kText:
                    if (a.empty()) Error("argument " + std::to_string(i + 1) + " is empty");
                    break;
                case ArgKind::kNumber:
                    Number(i, a, required || fade);
                    break;
                case ArgKind::kNumberDef:
                    if (!AsciiEqualNoCase(a, "def")) Number(i, a, required);
                    break;
                case ArgKind::kRate:
                    if (!AsciiEqualNoCase(a, "Def")) Number(i, a, required);
                    break;
                case ArgKind::kVariable:
                    if (!m_data.Vars().Exists(a))
                        Error("variable \"" + U(a) + "\" is not declared in num.csv");
                    break;
                case ArgKind::kLabel:
                    LabelArg(info, a,
                             i + 1 < static_cast<int>(sig.args.size()) &&
                                     sig.args[static_cast<size_t>(i) + 1] == ArgKind::kScript
                                 ? m_data.Arg(i + 1)
                                 : std::string_view());
                    break;
                case ArgKind::kScript:
                    // Asking for the script also queues it for checking and puts it in m_scripts,
                    // where CheckLabels will look for the label.
                    if (!a.empty() && !Script(std::string(a)).loaded)
                        Error("script \"" + U(a) + "\" is not in the script archive");
                    break;
                case ArgKind::kPicture:
                    Picture(a);
                    break;
                case ArgKind::kPictureOff:
                    if (!AsciiEqualNoCase(a, "OFF")) Picture(a);
                    break;
                case ArgKind::kChannel: {
                    static const char* const names[] = {"bgm01", "bgm02",   "se01",    "se02",
                                                        "se03",  "voice01", "voice02", "voice03"};
                    for (int c = 0; c < 8; ++c)
                        if (AsciiEqualNoCase(a, names[c])) channel = c;
                    if (channel < 0) Error("unknown sound channel \"" + U(a) + "\"");
                    break;
                }
                case ArgKind::kSound:
                    Sound(channel, a);
                    break;
                case ArgKind::kLoop:
                    if (!a.empty() && !AsciiEqualNoCase(a, "loop"))
                        Warn("\"" + U(a) + "\" is not \"loop\": the sound plays once");
                    break;
                case ArgKind::kFade:
                    if (AsciiEqualNoCase(a, "FADE") || AsciiEqualNoCase(a, "FADES"))
                        fade = true;
                    else if (!a.empty())
                        Warn("\"" + U(a) + "\" is neither FADE nor FADES: no fade");
                    break;
                case ArgKind::kCharacter:
                    Index(i, a, 5, "");
                    break;
                case ArgKind::kCharacterAll:
                    Index(i, a, 5, "ALL");
                    break;
                case ArgKind::kWindow:
                    Index(i, a, 3, "");
                    break;
                case ArgKind::kChoice:
                    Index(i, a, 5, "");
                    break;
                case ArgKind::kChoiceAll:
                    Index(i, a, 5, "all");
                    break;
                case ArgKind::kMask:
                    Index(i, a, 16, "");
                    break;
                case ArgKind::kMaskAll:
                    Index(i, a, 16, "all");
                    break;
                case ArgKind::kMovie:
                    if (a.find_first_of("\\/:") != std::string_view::npos ||
                        a.find("..") != std::string_view::npos)
                        Error("movie name \"" + U(a) + "\" must be a plain file name");
                    else if (m_in.movieExists && !m_in.movieExists(std::string(a)))
                        Warn("movie \"" + U(a) + "\" is not in the Movie folder");
                    break;
                case ArgKind::kTransition:
                    Transition(Transitions(), i, "transition", true);
                    break;
                case ArgKind::kEffect:
                    Transition(Effects(), i, "effect", false);
                    break;
                case ArgKind::kCondition:
                    Conditions();
                    break;
            }
        }
        // The loop above sees only arguments that were given. This catches the list that ends
        // before the signature does, where the number after FADE was never looked at.
        if (fade && n < static_cast<int>(sig.args.size()))
            Error("a fade needs its time in milliseconds");
    }

    void Sound(int channel, std::string_view a) {
        // Without a known channel there is no telling which archive to search, and the channel has
        // had its own error already.
        if (channel < 0) return;
        if (a.empty()) {
            Error("a sound file is needed");
            return;
        }
        if (AsciiEqualNoCase(a, "BUF")) return;
        std::string name(a);
        // The numbers follow the order of the names in Arguments: 0 and 1 are music, 2 to 4 sound
        // effects, 5 to 7 voices.
        if (channel < 2) {
            if (m_in.music && !Exists(m_in.music, name))
                Error("music \"" + U(a) + "\" is not in the music archive");
        } else if (channel < 5) {
            if (m_in.soundEffects && !Exists(m_in.soundEffects, name))
                Error("sound \"" + U(a) + "\" is not in the sound-effect archive");
        } else if (m_in.voices || m_in.voices2) {
            // A voice may lie in either archive, so it is missing only if no archive that was
            // given has it.
            bool found = (m_in.voices && Exists(m_in.voices, name)) ||
                         (m_in.voices2 && Exists(m_in.voices2, name));
            if (!found) Error("voice \"" + U(a) + "\" is not in the voice archives");
        }
    }

    void CheckLabels() {
        // Labels that are named must exist.
        for (const LabelUse& use : m_labels) {
            auto it = m_scripts.find(use.script);
            if (it == m_scripts.end() || !it->second.loaded) continue;  // reported as a script
            ScriptInfo& info = it->second;
            int32_t found = -1;
            // The first label of that name wins, so with a duplicate only the first is marked as
            // named.
            for (size_t k = 0; k < info.text.LabelCount(); ++k)
                if (info.text.LabelName(k) == use.label) {
                    found = static_cast<int32_t>(k);
                    break;
                }
            if (found < 0) {
                std::string where =
                    Lower(info.name) == Lower(use.file) ? "" : " in " + U(info.name);
                Add(use.file, use.line, Severity::kError,
                    "label \"" + U(use.label) + "\" does not exist" + where);
            } else {
                info.named[static_cast<size_t>(found)] = true;
            }
        }
        // Reachability: from the start and from every named label, statement by statement.
        for (auto& [key, info] : m_scripts) {
            if (!info.loaded) continue;
            const size_t count = info.text.StatementCount();
            // One place more than there are statements: the last stands for running off the end.
            std::vector<bool> reached(count + 1, false);
            // Each script is taken to be entered at its top as well as at its named labels.
            std::vector<size_t> roots = {0};
            for (size_t k = 0; k < info.text.LabelCount(); ++k)
                if (info.named[k]) roots.push_back(info.text.LabelIndex(k));
            for (size_t root : roots)
                for (size_t i = root; i <= count && !reached[i]; ++i) {
                    reached[i] = true;
                    if (i == count) break;
                    if (Terminal(info.text.Statement(i))) break;
                }
            for (size_t k = 0; k < info.text.LabelCount(); ++k) {
                size_t at = std::min<size_t>(info.text.LabelIndex(k), count);
                if (!reached[at]) {
                    uint32_t line = at < count ? info.text.Line(at) : 0;
                    Add(info.name, line, Severity::kWarning,
                        "label \"" + U(info.text.LabelName(k)) + "\" is never reached");
                }
            }
            if (reached[count])
                Add(info.name, count ? info.text.Line(count - 1) : 0, Severity::kWarning,
                    "the story can run past the end of the script (no \"#\", Jump or Return)");
        }
    }

    // Tokenizes into m_data and so replaces the arguments held there; CheckLabels calls it when no
    // statement check is under way. A command that cannot be read or is unknown counts as going on
    // to the next statement.
    bool Terminal(const std::string& st) {
        if (!st.empty() && st[0] == '#') return true;
        if (st.empty() || st[0] != '<') return false;
        if (m_data.TokeniseOnly(st) != StepResult::kNothing) return false;
        const CommandSpec* spec = FindCommand(m_data.CommandName());
        return spec && IsTerminal(spec->name);
    }

    const CheckInput& m_in;
    CScriptData m_data;
    std::vector<Finding> m_out;
    std::map<std::string, ScriptInfo> m_scripts;
    // Keys of m_scripts in the order the scripts were loaded, which is also the order they are
    // checked in.
    std::vector<std::string> m_order;
    std::vector<LabelUse> m_labels;
    std::string m_file;
    uint32_t m_line = 0;
    std::array<bool, 3> m_pageReported{};
};

}  // namespace

// The result is complete before the temporary checker is destroyed, and by then Run has cleared
// the observer that points to it.
std::vector<Finding> CheckGame(const CheckInput& input) {
    return Checker(input).Run();
}

std::string FormatFinding(const Finding& f) {
    std::string s = f.file;
    // A finding for a whole file reads "num.csv: error: ...", one with a line "main.txt:12: error:
    // ...".
    if (f.line) s += ":" + std::to_string(f.line);
    s += f.severity == Severity::kError ? ": error: " : ": warning: ";
    return s + f.message;
}
