// Loading scripts and tables, and turning statements into step results.
#include "script/script_data.h"

#include <cstring>
#include <new>

#include "core/csv.h"
#include "core/diagnostics.h"
#include "core/sjis.h"
#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/entry_source.h"

namespace tessaroy {

namespace {

// Turns a script into step results and loads the tables it draws on. LoadScript,
// LoadScriptFromMemory and RestoreState each split a text and make it current together with the
// position and click-wait ordinal in the story record. ClassifyStatement then takes one statement
// per call, moves the position on and sends it down one of three paths: text to the append hook, a
// speaker line to ParseName, a command through Tokenise to the handler found for its name. The
// recorded name, arguments and spec last until the next statement is read, so the presentation
// side must use them before that.
constexpr uint32_t kMaxScriptBytes = 64u << 20;  // far beyond any script; guards the allocation

// Looks for the Shift-JIS bytes of the opening bracket 【. The casts matter because a plain char
// may be signed, and 0x81 would then compare as a negative number.
bool StartsWithName(std::string_view s) {
    return s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0x81 &&
           static_cast<unsigned char>(s[1]) == 0x79;
}

}  // namespace

CScriptData::CScriptData()
    : m_state(std::make_unique<ScriptState>()), m_system(std::make_unique<SystemData>()) {
    ResetScriptState(*m_state);
    SetSystemDefaults(*m_system, 0);
}

CScriptData::~CScriptData() = default;

std::string_view CScriptData::ScriptName() const {
    return FieldText(m_state->scriptName);
}

std::string_view CScriptData::CanonicalName() const {
    return m_spec ? std::string_view(m_spec->name) : std::string_view();
}

CommandId CScriptData::Command() const {
    return m_spec ? m_spec->id : CommandId::kNone;
}

bool CScriptData::ArgIs(int i, std::string_view keyword) const {
    return AsciiEqualNoCase(Arg(i), keyword);
}

// The line is that of the last statement ClassifyStatement took; calling ParseCommand directly
// does not change it.
void CScriptData::ReportError(std::string_view message) const {
    ReportDataError(ScriptName(), m_line, message);
}

// The text is logged first, since the box holds up the caller until it is closed. It comes in as
// UTF-8 and is converted to code page 932 for the box only.
void CScriptData::ShowError(std::string_view utf8Text, bool owned) const {
    ReportError(utf8Text);
    ShowMessageBox(owned ? m_owner : nullptr, Cp932(utf8Text), "ERROR", MB_OK);
}

void CScriptData::AppendText(std::string_view text) {
    // Without a hook the text is dropped, yet the statement still counts as executed.
    if (m_appendText) m_appendText(CurrentPage(), CurrentFont(), text);
}

void CScriptData::MarkPictureSeen(const std::string& picture) {
    if (m_pictureIndex) SetPictureSeen(*m_system, m_pictureIndex(picture));
}

bool CScriptData::PictureSeen(const std::string& picture) const {
    // Without a lookup every picture counts as unseen.
    return m_pictureIndex && IsPictureSeen(*m_system, m_pictureIndex(picture));
}

// ---- tables ----

std::optional<std::vector<uint8_t>> CScriptData::ReadTable(const char* name) {
    std::optional<std::vector<uint8_t>> bytes;
    // Having no source at all ends in the same messages as an entry that cannot be read.
    if (m_source) bytes = m_source->ReadEntry(name);
    if (!bytes) {
#if TESSAROY_DEBUG_TOOLS
        if (m_looseFiles) {
            ReportDataError(name, 0, "missing from the loose files' folder or unreadable");
            ShowMessageBox(nullptr,
                           Cp932(std::string_view(name) == "bgm.csv"
                                     ? "bgm.csvファイルが読み込めませんでした"
                                     : "hensu.csvファイルが読み込めませんでした"),
                           "ERROR", MB_OK);
            // Returns here so that the archive's message does not follow as a second box.
            return bytes;
        }
#endif
        ReportDataError(name, 0, "missing from the script archive or unreadable");
        ShowMessageBox(m_owner, Cp932("スクリプトがありません"), "ERROR", MB_OK);
    }
    return bytes;
}

bool CScriptData::LoadDataTables() {
    auto fail = [&](const char* text) { ShowMessageBox(m_owner, Cp932(text), "ERROR", MB_OK); };
    // This table comes first because it alone can stop the start-up, and because LoadScenes below
    // is handed the variables it fills.
    auto num = ReadTable("num.csv");
    if (!num) {
        m_vars.ClearVars();
        fail("変数データの読み込みに失敗しました");
        return false;
    }
    m_vars.LoadTable(*num);
    if (auto icons = ReadTable("iconlist.csv"))
        m_tables.LoadIcons(*icons);
    else
        m_tables.LoadIcons({});
    if (auto plates = ReadTable("name_plate.csv"))
        m_tables.LoadNamePlates(*plates);
    else
        fail("名前プレートデータの読み込みに失敗しました");
    if (auto bgm = ReadTable("bgm.csv"))
        m_tables.LoadMusic(*bgm);
    else
        fail("ＢＧＭモードデータの読み込みに失敗しました");
    if (auto scenes = ReadTable("scene.csv"))
        m_tables.LoadScenes(*scenes, m_vars);
    else
        fail("回想モードデータの読み込みに失敗しました");
    if (auto cg = ReadTable("cg.csv"))
        m_tables.LoadPictures(*cg);
    else
        fail("ＣＧモードデータの読み込みに失敗しました");
    return true;
}

void CScriptData::LoadCharacterTables() {
    m_characters.Clear();
    auto bases = ReadTable("c_base.csv");
    // The parts are read only once the bases are there, so a missing base table leaves both empty
    // and shows one message instead of two.
    if (!bases) return;
    m_characters.LoadBases(*bases);
    if (auto parts = ReadTable("c_parts.csv")) m_characters.LoadParts(*parts);
}

bool CScriptData::LoadSpeakerTable() {
    std::optional<std::vector<uint8_t>> bytes;
    // Asks the source directly instead of through ReadTable, because this table has its own
    // message text and would otherwise show two boxes.
    if (m_source) bytes = m_source->ReadEntry("name.csv");
    if (!bytes) {
        m_speakers.clear();
        ReportDataError("name.csv", 0, "missing from the script archive or unreadable");
        ShowMessageBox(m_owner, "NAME.csv " + Cp932("がありません"), "ERROR", MB_OK);
        return false;
    }
    m_speakers = ParseSpeakerTable(*bytes);
    return true;
}

// ---- scripts ----

CScriptData::LoadResult CScriptData::CommitScript(const std::string& name, std::string text) {
    // Splits into a local first, so the running script stays whole until the new one is ready;
    // text, split, name, position and ordinal then change together.
    CScriptText split;
    split.Split(text, name);
    m_text = std::move(text);
    m_script = std::move(split);
    CopyField(m_state->scriptName, name);
    m_state->position = 0;
    m_kwOrdinal = m_script.KwOrdinal(0);
    // Lets the new script report once more that it runs past its end.
    m_reportedEnd = false;
    return kLoaded;
}

std::optional<std::string> CScriptData::ReadScript(const std::string& name) {
    std::optional<uint32_t> size;
    // An overlong name never reaches the source: size stays empty and the check below refuses it.
    // The limit keeps the name within what the record's script name can hold.
    if (name.size() <= kScriptNameMax && m_source) size = m_source->EntrySize(name);
    if (!size || *size == 0) {
        ReportDataError(name, 0,
                        name.size() > kScriptNameMax ? "script name longer than 31 bytes"
                                                     : "script missing or empty");
#if TESSAROY_DEBUG_TOOLS
        // A loose file's size is the file system's: a file that is not there cannot be read.
        if (m_looseFiles) {
            ShowMessageBox(nullptr, Cp932("スクリプトファイルが読み込めませんでした"), "ERROR",
                           MB_OK);
            return std::nullopt;
        }
#endif
        ShowMessageBox(nullptr, Cp932("スクリプトサイズが取得できませんでした"), "ERROR", MB_OK);
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes;
    try {
        // Throws the same exception as a failed allocation, so an oversized entry shares its
        // message. The limit is 64 * 1,048,576 = 67,108,864 bytes; an entry of exactly that size
        // is still read.
        if (*size > kMaxScriptBytes) throw std::bad_alloc();
        bytes = m_source->ReadEntry(name);
    } catch (const std::bad_alloc&) {
        ReportDataError(name, 0, "no memory for " + std::to_string(*size) + " bytes");
        ShowMessageBox(nullptr, Cp932("スクリプト領域確保できませんでした"), "ERROR", MB_OK);
        return std::nullopt;
    }
    if (!bytes || bytes->empty()) {
        ReportDataError(name, 0, "script could not be read");
        ShowMessageBox(nullptr, Cp932("スクリプトファイルが読み込めませんでした"), "ERROR", MB_OK);
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

CScriptData::LoadResult CScriptData::LoadScript(const std::string& name) {
    std::optional<std::string> text = ReadScript(name);
    if (!text) return kNotLoaded;
    return CommitScript(name, std::move(*text));
}

bool CScriptData::RestoreState(const ScriptState& saved, std::string* error) {
    std::string name(FieldText(saved.scriptName));
    // Everything that can fail runs on locals before the first member is changed, which is what
    // leaves the running story intact when false is returned.
    std::optional<std::string> text = ReadScript(name);
    if (!text) {
        if (error) *error = "the saved script \"" + name + "\" cannot be loaded";
        return false;
    }
    CScriptText split;
    split.Split(*text, name);
    // A position equal to the count is accepted: it stands just behind the last statement, and
    // ClassifyStatement answers kEnd there. With 10 statements, 10 passes and 11 is refused.
    if (saved.position > split.StatementCount()) {
        if (error)
            *error = "the saved position " + std::to_string(saved.position) + " lies outside \"" +
                     name + "\"";
        return false;
    }
    m_text = std::move(*text);
    m_script = std::move(split);
    // A bytewise copy, so ScriptState must stay trivially copyable: no strings, containers or
    // owning pointers may be added to it.
    std::memcpy(m_state.get(), &saved, sizeof(ScriptState));
    m_state->textPointer = 0;
    // The ordinal is kept outside the record, so it has to be worked out again from the restored
    // position.
    m_kwOrdinal = m_script.KwOrdinal(saved.position);
    m_reportedEnd = false;
    return true;
}

CScriptData::LoadResult CScriptData::LoadScriptFromMemory(const std::string& name,
                                                          std::span<const uint8_t> bytes) {
    if (name.size() > kScriptNameMax || bytes.empty()) {
        ReportDataError(name, 0,
                        bytes.empty() ? "script empty" : "script name longer than 31 bytes");
        ShowMessageBox(nullptr, Cp932("スクリプトサイズが取得できませんでした"), "ERROR", MB_OK);
        return kNotLoaded;
    }
    return CommitScript(name, std::string(bytes.begin(), bytes.end()));
}

// The loaded text and its split are not touched here; they stay until the next script is loaded.
void CScriptData::ResetForNewStory() {
    ResetScriptState(*m_state);
    m_vars.ResetGameVars();
    m_kwOrdinal = 0;
}

bool CScriptData::GotoLabel(std::string_view label) {
    int32_t index = m_script.FindLabel(label);
    // A label that is not found leaves position and ordinal alone, so the story can go on with the
    // statement after the jump.
    if (index < 0) {
        ReportError("label \"" + std::string(label) + "\" not found");
        return false;
    }
    m_state->position = static_cast<uint32_t>(index);
    m_kwOrdinal = m_script.KwOrdinal(static_cast<uint32_t>(index));
    return true;
}

// Variables win over numbers, so a text that names a variable gives that variable's value.
// Otherwise "12" gives 12, "0" gives 0, and a text that is neither gives -1.
int32_t CScriptData::EvalArg(std::string_view text) const {
    int32_t var = m_vars.Find(text);
    if (var >= 0) return m_vars.Record(var).value;
    int32_t literal = ReadDecimal(text);
    if (literal != 0) return literal;
    if (!text.empty() && IsSjisLead(static_cast<unsigned char>(text[0]))) return -1;
    // A zero from ReadDecimal can mean a real 0 or no number at all; the first character tells
    // them apart.
    if (!text.empty() && text[0] == '0') return 0;
    return -1;
}

// ---- statements ----

StepResult CScriptData::ClassifyStatement() {
    // Cleared for text statements too, so that Command() and Arg() do not answer with the previous
    // command.
    m_commandName.clear();
    for (auto& a : m_args) a.clear();
    m_argCount = 0;
    m_spec = nullptr;

    std::string_view st;
    uint32_t line = 0;
    if (!m_script.GetStatement(m_state->position, &st, &line)) {
        // A script must end with "#" or jump away; one that runs off its end ends the story
        // rather than stepping on nothing for ever. With no script loaded at all the loader has
        // already said why.
        const bool nothingLoaded = m_script.StatementCount() == 0 && ScriptName().empty();
        // Reported once per loaded script, since the caller may step here again and again.
        if (!m_reportedEnd && !nothingLoaded) {
            uint32_t last =
                m_script.StatementCount() ? m_script.Line(m_script.StatementCount() - 1) : 0;
            ReportDataError(
                ScriptName(), last,
                "the script runs past its last statement without \"#\"; the story ends");
            m_reportedEnd = true;
        }
        // Pulls a position beyond the end back to the count, the highest value RestoreState
        // accepts.
        if (m_state->position > m_script.StatementCount())
            m_state->position = static_cast<uint32_t>(m_script.StatementCount());
        return StepResult::kEnd;
    }
    m_line = line;
    // Moves on before the statement runs, so that a handler calling GotoLabel has the last word on
    // the position.
    m_state->position += 1;

    // Must come before the lead byte test: 0x81 is itself a lead byte, and a speaker line would
    // otherwise be appended as text.
    if (StartsWithName(st)) return ParseCommand(st.data(), st.size());
    if (!st.empty() && IsSjisLead(static_cast<unsigned char>(st[0]))) {
        AppendText(st);
        return StepResult::kExecute;
    }
    if (!st.empty() && st[0] == '#') return StepResult::kEnd;
    if (!st.empty() && st[0] == '<') return ParseCommand(st.data(), st.size());
    AppendText(st);
    return StepResult::kExecute;
}

// Needs a statement that passed StartsWithName, as it skips two bytes unchecked. Without a closing
// 】 the whole rest of the statement is the speaker.
StepResult CScriptData::ParseName(std::string_view st) {
    const char* p = st.data() + 2;
    const char* end = st.data() + st.size();
    const char* q = p;
    while (q < end) {
        if (q + 1 < end && static_cast<unsigned char>(q[0]) == 0x81 &&
            static_cast<unsigned char>(q[1]) == 0x7A)
            break;
        // Steps by whole characters, so the second byte of one character and the first of the next
        // are not taken for the closing bracket.
        q += SjisCharLen(q, end);
    }
    std::string_view speaker(p, static_cast<size_t>(q - p));
    m_commandName = Cp932("名前");
    m_args[0] = std::string(SjisPrefix(speaker, kTokenMax));
    m_argCount = 1;

    MessagePage& page = CurrentPage();
    if (!CopyField(page.speakerName, speaker))
        ReportError("speaker name longer than 31 bytes; cut");
    // A speaker the table does not know has no index (and so no colour of its own).
    page.speakerIndex = -1;
    for (int i = 0; i < kSpeakerCount; ++i) {
        // Compares the full name, not the copy cut for the page. An empty speaker is kept from
        // matching an unused entry of the table.
        if (FieldText(m_system->speakerNames[i]) == speaker && !speaker.empty()) {
            page.speakerIndex = i;
            break;
        }
    }
    return StepResult::kName;
}

// Appends to the name and arguments, so the caller must have cleared them. The answer kNothing
// means the statement was read to its ">"; anything after that is ignored.
StepResult CScriptData::Tokenise(std::string_view st) {
    const char* p = st.data() + 1;
    const char* end = st.data() + st.size();
    bool cut = false;
    auto append = [&](std::string& dest, const char* from, size_t len) {
        // A character that does not fit is left out whole, so a two-byte one is never split: at
        // 258 bytes it is dropped, as 258 + 2 exceeds 259.
        if (dest.size() + len <= kTokenMax)
            dest.append(from, len);
        else
            cut = true;
    };
    while (p < end && !(*p == ' ' || *p == '>')) {
        size_t len = SjisCharLen(p, end);
        append(m_commandName, p, len);
        p += len;
    }
    if (p >= end) {
        ReportError("command without its end \">\"");
        return StepResult::kIgnored;
    }
    if (*p == ' ') {
        ++p;
        bool ended = false;
        while (!ended) {
            if (p >= end) {
                ReportError("command without its end \">\"");
                return StepResult::kIgnored;
            }
            if (m_argCount >= kMaxArgs) {
                ReportError("more than 20 arguments");
                return StepResult::kIgnored;
            }
            // The argument is counted before it is read, so "<X >" has one empty argument and "<X
            // A,>" has two, the second empty.
            std::string& arg = m_args[static_cast<size_t>(m_argCount++)];
            // A parenthesised argument protects ">" until its ")"; its ")" are dropped.
            bool parenArg = *p == '(';
            bool inParen = parenArg;
            if (parenArg) ++p;
            while (p < end) {
                size_t len = SjisCharLen(p, end);
                char c = *p;
                if (len == 1) {
                    if (c == ',') {
                        ++p;
                        break;
                    }
                    // Spaces inside arguments are dropped, so "B C" becomes "BC".
                    if (c == ' ') {
                        ++p;
                        continue;
                    }
                    if (c == ')' && parenArg) {
                        inParen = false;
                        ++p;
                        continue;
                    }
                    if (c == '>' && !inParen) {
                        ended = true;
                        break;
                    }
                }
                append(arg, p, len);
                p += len;
            }
        }
    }
    // A cut is only reported; the command still runs with the shortened text.
    if (cut) ReportError("command name or argument longer than 259 bytes; cut");
    return StepResult::kNothing;
}

// Overwrites the recorded command like a real statement does, but leaves the spec null, so
// Command() answers kNone afterwards. Anything not starting with "<" is refused without a message.
StepResult CScriptData::TokeniseOnly(std::string_view statement) {
    m_commandName.clear();
    for (auto& a : m_args) a.clear();
    m_argCount = 0;
    m_spec = nullptr;
    if (statement.empty() || statement[0] != '<') return StepResult::kIgnored;
    return Tokenise(statement);
}

StepResult CScriptData::ParseCommand(const char* statement, size_t length) {
    std::string_view st(statement, length);
    // Cleared again because this can be called without ClassifyStatement, and Tokenise appends to
    // what is there.
    m_commandName.clear();
    for (auto& a : m_args) a.clear();
    m_argCount = 0;
    m_spec = nullptr;
    if (StartsWithName(st)) return ParseName(st);
    if (st.empty() || st[0] != '<') {
        ReportError("not a command");
        return StepResult::kIgnored;
    }
    StepResult r = Tokenise(st);
    if (r != StepResult::kNothing) return r;
    m_spec = FindCommand(m_commandName);
    if (!m_spec) {
        ReportError("unknown command \"" + m_commandName + "\"; skipped");
        // Unlike a malformed statement, an unknown command answers kNothing; its name and
        // arguments stay readable while Command() is kNone.
        return StepResult::kNothing;
    }
    // The spec is stored before the call, so the handler can already use Command() and
    // CanonicalName(). Its answer goes back to the caller unchanged.
    return m_spec->handler(*this);
}

}  // namespace tessaroy
