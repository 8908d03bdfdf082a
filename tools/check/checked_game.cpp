// Opening the checked game: archives through the installation, loose files from a folder.
#include "checked_game.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "app/game_archives.h"
#include "archive/archive.h"
#include "archive/archive_format.h"
#include "platform/file_system.h"
#include "platform/installation.h"
#include "platform/text_codec.h"
#include "script/entry_source.h"

using namespace tessaroy;

namespace fs = std::filesystem;

namespace {

// Builds the CheckInput the checker reads, in one pass through Game::Open that either fills it or
// stops with an error text. Archives come first and are wrapped as entry sources; a loose folder
// is then read into memory and laid over the script archive, so a lookup tries the folder before
// the archive. The script names gather along the way from both places. CheckInput holds plain
// pointers into objects that Game owns, so it is usable only while the Game lives. Names are
// compared with only A to Z folded, leaving other bytes as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The size must exceed four, so a file called just ".txt" is no script, while "A.TXT" is.
bool IsScript(const std::string& name) {
    std::string l = Lower(name);
    return l.size() > 4 && l.compare(l.size() - 4, 4, ".txt") == 0;
}

// Wider than IsScript: tables count here too, because they are converted from UTF-8 but are not
// listed as scripts.
bool IsText(const std::string& name) {
    std::string l = Lower(name);
    return l.size() > 4 &&
           (l.compare(l.size() - 4, 4, ".txt") == 0 || l.compare(l.size() - 4, 4, ".csv") == 0);
}

// The files of a folder by name (ASCII case folded, as archive lookups are), in front of
// another source.
class LooseSource final : public IEntrySource {
public:
    // The source behind is not owned and may be null, in which case a name missing from the folder
    // is simply not found.
    LooseSource(std::map<std::string, std::vector<uint8_t>> files, IEntrySource* behind)
        : m_files(std::move(files)), m_behind(behind) {}
    std::optional<uint32_t> EntrySize(const std::string& name) override {
        auto it = m_files.find(Lower(name));
        // A loose file of zero bytes is still a hit with size 0, so it hides the archive's entry
        // instead of falling through to it.
        if (it != m_files.end()) return static_cast<uint32_t>(it->second.size());
        return m_behind ? m_behind->EntrySize(name) : std::nullopt;
    }
    std::optional<std::vector<uint8_t>> ReadEntry(const std::string& name) override {
        auto it = m_files.find(Lower(name));
        if (it != m_files.end()) return it->second;
        return m_behind ? m_behind->ReadEntry(name) : std::nullopt;
    }

private:
    std::map<std::string, std::vector<uint8_t>> m_files;
    IEntrySource* m_behind;
};

class Game final : public CheckedGame {
public:
    const CheckInput& Input() const override { return m_input; }

    // Returns false with *error set at the first thing that cannot be read. The two halves are
    // independent: archives alone, a loose folder alone, or both together.
    bool Open(const CheckOptions& o, std::string* error) {
        std::optional<std::string> scriptsFromArchive;
        if (!o.installFile.empty() || !o.gameDir.empty()) {
            // An installation file wins over a game folder when both are given; the folder is then
            // not looked at.
            std::string file = !o.installFile.empty() ? o.installFile : o.gameDir + "/install.ini";
            std::string why;
            std::optional<Installation> inst = ReadInstallation(file, &why);
            if (!inst) {
                *error = file + ": " + why;
                return false;
            }
            // The order matters to the loop below: index 0 is the script archive, whose names are
            // listed, and indices 4 and 5 are the voice archives, which may be absent.
            const std::array<std::pair<const std::string*, IEntrySource**>, 6> arcs = {{
                {&inst->scriptArc, &m_scriptArchive},
                {&inst->pictArc, &m_input.pictures},
                {&inst->bgmArc, &m_input.music},
                {&inst->seArc, &m_input.soundEffects},
                {&inst->voiceArc, &m_input.voices},
                {&inst->voice2Arc, &m_input.voices2},
            }};
            for (size_t i = 0; i < arcs.size(); ++i) {
                auto archive = std::make_unique<CArchive>();
                archive->SetKey(std::string(kArchiveKey));
                std::string path = *arcs[i].first;
                bool voice = i >= 4;
                if (archive->Open(path) != 1) {
                    // Only a missing voice file is skipped, leaving its source pointer unset. One
                    // that exists but does not open is an error like the others.
                    if (voice && !FileExists(NativePath(path))) continue;  // voices are optional
                    *error = Cp932ToUtf8(path) + ": not an archive this game can read";
                    return false;
                }
                if (i == 0)
                    for (const CArchive::Entry& e : archive->Entries())
                        if (IsScript(e.name)) m_scriptNames.push_back(e.name);
                // The source is built on the archive object itself. Moving the unique_ptr into
                // m_archives afterwards does not move that object, so the reference holds.
                m_sources.push_back(std::make_unique<CArchiveEntrySource>(*archive));
                *arcs[i].second = m_sources.back().get();
                m_archives.push_back(std::move(archive));
            }
            std::string movieDir = NativePath(inst->installPath + "Movie\\");
            // The folder is captured by copy because the installation record is local to this
            // block, while the function is called after Open has returned.
            m_input.movieExists = [movieDir](const std::string& name) {
                return FileExists(movieDir + Cp932ToUtf8(name));
            };
        }
        IEntrySource* scripts = m_scriptArchive;
        if (!o.looseDir.empty()) {
            std::map<std::string, std::vector<uint8_t>> files;
            std::error_code ec;
            // Passing the error code makes a missing or unreadable folder a message here instead
            // of an exception.
            fs::directory_iterator it(o.looseDir, ec);
            if (ec) {
                *error = o.looseDir + ": " + ec.message();
                return false;
            }
            for (const fs::directory_entry& e : it) {
                // Subfolders are not entered; only files directly in the folder count.
                if (!e.is_regular_file()) continue;
                std::string leaf = e.path().filename().string();
                std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(e.path().string());
                if (!bytes) {
                    *error = e.path().string() + ": cannot be read";
                    return false;
                }
                std::optional<std::string> name = Utf8ToCp932(leaf);
                // Entries are looked up by CP932 name, so a file whose name has no CP932 form is
                // left out, without a finding.
                if (!name) continue;
                if (o.utf8 && IsText(leaf)) {
                    std::string why;
                    std::optional<std::string> text =
                        SourceTextToCp932(std::string(bytes->begin(), bytes->end()), &why);
                    if (!text) {
                        m_input.readFindings.push_back({leaf, 0, Severity::kError, why});
                        continue;
                    }
                    bytes = std::vector<uint8_t>(text->begin(), text->end());
                }
                // A loose script that replaces an archived one is already listed, and a second
                // listing would name it twice. With "start.txt" in the archive and "START.TXT" in
                // the folder, the archive's spelling stays as the single entry.
                if (IsScript(leaf) && std::find_if(m_scriptNames.begin(), m_scriptNames.end(),
                                                   [&](const std::string& s) {
                                                       return Lower(s) == Lower(*name);
                                                   }) == m_scriptNames.end())
                    m_scriptNames.push_back(*name);
                files[Lower(*name)] = std::move(*bytes);
            }
            m_sources.push_back(std::make_unique<LooseSource>(std::move(files), m_scriptArchive));
            scripts = m_sources.back().get();
        }
        // Null only when neither an installation nor a loose folder was given, since a script
        // archive that fails to open has already returned above.
        if (!scripts) {
            *error =
                "no game given: name an installation file, a game folder or a folder of scripts";
            return false;
        }
        m_input.scripts = scripts;
        m_input.scriptNames = m_scriptNames;
        return true;
    }

private:
    CheckInput m_input;
    IEntrySource* m_scriptArchive = nullptr;
    // Declared before m_sources so that it is destroyed after them: the sources refer to these
    // archives.
    std::vector<std::unique_ptr<CArchive>> m_archives;
    std::vector<std::unique_ptr<IEntrySource>> m_sources;
    std::vector<std::string> m_scriptNames;
};

}  // namespace

// A Game whose Open failed is dropped here, so callers never see a half-filled input.
std::unique_ptr<CheckedGame> OpenCheckedGame(const CheckOptions& options, std::string* error) {
    auto game = std::make_unique<Game>();
    if (!game->Open(options, error)) return nullptr;
    return game;
}

std::optional<std::string> SourceTextToCp932(std::string text, std::string* error) {
    size_t offset = 0;
    std::optional<std::string> sjis = SourceTextToGameText(text, &offset);
    if (!sjis) {
        // The byte order mark goes before the lines are counted, so the offset is applied to the
        // text without it. The text is a by-value copy, and the caller's stays whole.
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        size_t line = 1 + static_cast<size_t>(std::count(
                              text.begin(), text.begin() + static_cast<std::ptrdiff_t>(
                                                               std::min(offset, text.size())),
                              '\n'));
        *error = "line " + std::to_string(line) +
                 ": text that cannot be written in CP932 (or is not valid UTF-8)";
    }
    return sjis;
}
