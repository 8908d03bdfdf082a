// The script data of the engine: the loaded script and its text, the one story record, the
// variables and data tables, the system data and the install folder they are stored under.
// It turns the next statement into a StepResult: text goes to the current window's page, a
// speaker line names the page's speaker, and a command is tokenised into a name and up to 20
// arguments and carried out as far as it changes only the story's state. The command groups
// live in commands_*.cpp; the presentation side reads the recorded name and arguments.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "script/character_tables.h"
#include "script/command_ids.h"
#include "script/data_tables.h"
#include "script/script_state.h"
#include "script/script_text.h"
#include "script/system_data.h"
#include "script/variable_store.h"

namespace tessaroy {

class IEntrySource;
struct CommandSpec;

// What a statement asks of the main game task.
enum class StepResult : int32_t {
    kNothing = 0,        // go on with the next statement
    kExecute = 1,        // run the presentation side, then go on
    kClickWait = 2,      // ... then show the page and wait for a click
    kTimedWait = 3,      // ... then show the page and wait for a time or a click
    kWindowImage = 6,    // ... redraw the windows, pause for this frame
    kSound = 9,          // ... pause for this frame
    kRenderSet = 10,     // nothing to present; go on
    kLayers = 11,        // ... recompose the pending layers, pause for this frame
    kFrame = 12,         // ... pause for this frame
    kRenderUpdate = 13,  // ... pause for this frame
    kWindows = 14,       // ... redraw the windows, pause for this frame
    kJumped = 16,        // the position changed; go on
    kChoice = 17,        // ... show the page, start the choice
    kMaskChoice = 18,    // ... start the mask choice
    kName = 19,          // a speaker line; go on
    kEnd = 20,           // the story ends
    kIgnored = 22,       // malformed or refused; go on
};

class CScriptData {
public:
    static constexpr int kMaxArgs = 20;
    static constexpr size_t kTokenMax = 259;
    static constexpr size_t kScriptNameMax = 31;

    // Appends text to a page with a font (the message window's layout lives elsewhere).
    using AppendTextFn =
        std::function<void(MessagePage& page, const FontRecord& font, std::string_view text)>;

    CScriptData();
    ~CScriptData();
    CScriptData(const CScriptData&) = delete;
    CScriptData& operator=(const CScriptData&) = delete;

    // Wiring done by the application. The source is not owned.
    void SetScriptSource(IEntrySource* source) { m_source = source; }
    void SetOwnerWindow(WindowHandle owner) { m_owner = owner; }
    // The install folder (an engine path ending with a backslash).
    void SetDataRoot(std::string root) { m_dataRoot = std::move(root); }
    const std::string& DataRoot() const { return m_dataRoot; }
    void SetAppendText(AppendTextFn fn) { m_appendText = std::move(fn); }
    // Run by each KW once its ordinal is current and before the page's segment start moves:
    // the read flags and the backlog record the wait here.
    void SetClickWaitHook(std::function<void(CScriptData&)> fn) { m_clickWait = std::move(fn); }
    // The backlog's entry, taken at the same moment.
    void SetBacklogHook(std::function<void(CScriptData&)> fn) { m_backlogHook = std::move(fn); }
    void NotifyClickWait() {
        if (m_clickWait) m_clickWait(*this);
        if (m_backlogHook) m_backlogHook(*this);
    }
    // Set by the main game task while it skips: voices are then not played.
    void SetSkipActive(bool on) { m_skipActive = on; }
    bool SkipActive() const { return m_skipActive; }
#if TESSAROY_DEBUG_TOOLS
    // The debug settings' loose files are the source: a script or table that cannot be read
    // is reported with the loose files' messages.
    void SetLooseFiles(bool on) {
        m_looseFiles = on;
    }
#endif
    // Entry number of a picture in the picture archive, or -1 (for the gallery's seen flags).
    void SetPictureIndexLookup(std::function<int32_t(const std::string&)> fn) {
        m_pictureIndex = std::move(fn);
    }

    // Start-up: reads "num.csv", "iconlist.csv", "name_plate.csv", "bgm.csv", "scene.csv" and
    // "cg.csv" from the script source, showing each failure's message. False when num.csv
    // could not be read (start-up must stop); the other tables only warn.
    bool LoadDataTables();
    // "name.csv", the speaker table the system data's defaults are filled from. False (after
    // its message) when it is missing.
    bool LoadSpeakerTable();
    // "c_base.csv" then "c_parts.csv", both tables emptied first. A missing one is shown
    // ("スクリプトがありません") and stops the reading there; start-up goes on.
    void LoadCharacterTables();
    CharacterTables& Characters() {
        return m_characters;
    }
    const CharacterTables& Characters() const {
        return m_characters;
    }
    const std::vector<SpeakerEntry>& Speakers() const {
        return m_speakers;
    }

    // What loading a script answers (1 is success here, as callers of the script loader expect).
    enum LoadResult : int32_t { kNotLoaded = 0, kLoaded = 1 };
    // Reads, splits and makes current a script of the script source: kLoaded, or kNotLoaded
    // (after its message), in which case the script, its name and the position are as they
    // were.
    [[nodiscard]] LoadResult LoadScript(const std::string& name);
    // The same from bytes in memory (tests, tools, the debug loose-file mode).
    [[nodiscard]] LoadResult LoadScriptFromMemory(const std::string& name,
                                                  std::span<const uint8_t> bytes);

    // A loaded game: reloads the record's script and makes the record current, position and
    // click-wait ordinal included. When the script cannot be loaded (its message shown) or the
    // position lies outside it, answers false and the running story is left as it was.
    [[nodiscard]] bool RestoreState(const ScriptState& saved, std::string* error);

    // A new story: the record reset, the game variables at their initial values.
    void ResetForNewStory();

    StepResult ClassifyStatement();
    StepResult ParseCommand(const char* statement, size_t length);
    // Splits a command statement into its name and arguments without running it (the script
    // checker): kNothing when it could be read, kIgnored when it has no end.
    StepResult TokeniseOnly(std::string_view statement);
    int32_t EvalArg(std::string_view text) const;
    bool GotoLabel(std::string_view label);

    // The last command: its name as written, its canonical name from the vocabulary (empty
    // when unknown) and its arguments.
    const std::string& CommandName() const {
        return m_commandName;
    }
    std::string_view CanonicalName() const;
    // The last command's id; kNone when it is unknown or the statement was no command.
    CommandId Command() const;
    int ArgCount() const {
        return m_argCount;
    }
    std::string_view Arg(int i) const {
        return i >= 0 && i < m_argCount ? std::string_view(m_args[static_cast<size_t>(i)])
                                        : std::string_view();
    }
    // Argument i compared whole with a keyword, ignoring case.
    bool ArgIs(int i, std::string_view keyword) const;
    int32_t ArgValue(int i) const {
        return EvalArg(Arg(i));
    }

    ScriptState& State() {
        return *m_state;
    }
    const ScriptState& State() const {
        return *m_state;
    }
    VariableStore& Vars() {
        return m_vars;
    }
    const VariableStore& Vars() const {
        return m_vars;
    }
    DataTables& Tables() {
        return m_tables;
    }
    SystemData& System() {
        return *m_system;
    }
    const SystemData& System() const {
        return *m_system;
    }
    const CScriptText& Script() const {
        return m_script;
    }
    // The raw text of the loaded script.
    const std::string& Text() const {
        return m_text;
    }
    std::string_view ScriptName() const;

    // The click-wait ordinal of the read-flag bookkeeping: set on load, on every jump and by
    // each KW.
    int32_t CurrentKwOrdinal() const {
        return m_kwOrdinal;
    }
    void SetCurrentKwOrdinal(int32_t ordinal) {
        m_kwOrdinal = ordinal;
    }

    // The current window's page and font.
    MessagePage& CurrentPage() {
        return m_state->pages[m_state->currentWindow % kWindowCount];
    }
    FontRecord& CurrentFont() {
        return m_state->fonts[m_state->currentWindow % kWindowCount];
    }
    WindowRecord& CurrentWindow() {
        return m_state->windows[m_state->currentWindow % kWindowCount];
    }
    void AppendText(std::string_view text);

    // A message about the current statement for the game's makers: script name and line.
    void ReportError(std::string_view message) const;
    // A box (caption "ERROR", no icon) with the text as the player sees it, also logged with
    // the script name and line. owned: the main window is its owner.
    void ShowError(std::string_view utf8Text, bool owned) const;

    // The picture's gallery seen flag (BgSet, ChrSet).
    void MarkPictureSeen(const std::string& picture);
    bool PictureSeen(const std::string& picture) const;

private:
    std::optional<std::vector<uint8_t>> ReadTable(const char* name);
    LoadResult CommitScript(const std::string& name, std::string text);
    // The script's bytes from the source, or nothing after the failure's message.
    std::optional<std::string> ReadScript(const std::string& name);
    StepResult ParseName(std::string_view statement);
    StepResult Tokenise(std::string_view statement);

    std::unique_ptr<ScriptState> m_state;
    std::unique_ptr<SystemData> m_system;
    std::string m_text;
    CScriptText m_script;
    VariableStore m_vars;
    DataTables m_tables;
    CharacterTables m_characters;
    std::vector<SpeakerEntry> m_speakers;
    std::string m_dataRoot;

    IEntrySource* m_source = nullptr;
    WindowHandle m_owner = nullptr;
    AppendTextFn m_appendText;
    std::function<void(CScriptData&)> m_clickWait;
    std::function<void(CScriptData&)> m_backlogHook;
    std::function<int32_t(const std::string&)> m_pictureIndex;
    bool m_skipActive = false;
    int32_t m_kwOrdinal = 0;
#if TESSAROY_DEBUG_TOOLS
    bool m_looseFiles = false;
#endif

    std::string m_commandName;
    std::array<std::string, kMaxArgs> m_args;
    int m_argCount = 0;
    const CommandSpec* m_spec = nullptr;
    uint32_t m_line = 0;  // line of the statement being run
    bool m_reportedEnd = false;
};

}  // namespace tessaroy
