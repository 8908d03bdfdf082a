// Reading and writing the debug settings file.
#include "debug/debug_settings.h"

#include "core/app_text.h"
#include "core/error_log.h"
#include "core/sjis.h"
#include "platform/file_system.h"

namespace tessaroy {

namespace {

// Loads the developer settings from a four-line text file below the install path, and writes one
// with defaults when none exists. A switch line is recognised by comparing it whole with the text
// the writer would produce for "on", and the lines are told apart only by their order. The folder
// line is kept as written until LooseFilesFolder resolves it.
constexpr const char* kFolderName = "debugdata";
constexpr const char* kFileName = "debug.ini";

// One line from pos, moving pos past its end.
std::string ReadLine(std::string_view bytes, size_t& pos) {
    const size_t start = pos;
    while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r') ++pos;
    std::string_view line = bytes.substr(start, pos - start);
    if (pos < bytes.size()) {
        // CR LF is one line end; a lone CR ends the line without eating the next one's byte.
        if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
        ++pos;
    }
    // The field is NUL-terminated text of 260 bytes.
    line = line.substr(0, line.find('\0'));
    // pos is already past the whole line, so cutting an overlong one does not shift the lines
    // after it.
    return std::string(SjisPrefix(line, DebugSettings::kFolderMax));
}

}  // namespace

// These texts are also the file format: rewording one makes files saved with the old "on" text
// read as off.
std::string DebugLooseFilesText(bool on) {
    return Sjis(on ? "スクリプト読込み：ファイル" : "スクリプト読込み：アーカイブ");
}

std::string DebugWindowText(bool on) {
    return Sjis(on ? "デバッグウィンドウ：表示" : "デバッグウィンドウ：非表示");
}

std::string DebugPerCommandWaitText(bool on) {
    return Sjis(on ? "命令単位KW：オン" : "命令単位KW：オフ");
}

// A short file is accepted: with two lines, pos reaches the end after the folder, and the last two
// switches keep their initial values. A line that is not exactly the "on" text gives 0.
DebugSettings ParseDebugSettings(std::string_view bytes) {
    DebugSettings s;
    size_t pos = 0;
    if (pos >= bytes.size()) return s;
    s.looseFiles = ReadLine(bytes, pos) == DebugLooseFilesText(true) ? 1 : 0;
    if (pos >= bytes.size()) return s;
    s.folder = ReadLine(bytes, pos);
    if (pos >= bytes.size()) return s;
    s.debugWindow = ReadLine(bytes, pos) == DebugWindowText(true) ? 1 : 0;
    if (pos >= bytes.size()) return s;
    s.perCommandWait = ReadLine(bytes, pos) == DebugPerCommandWaitText(true) ? 1 : 0;
    return s;
}

std::string FormatDebugSettings(const DebugSettings& s) {
    return DebugLooseFilesText(s.looseFiles == 1) + "\r\n" + s.folder + "\r\n" +
           DebugWindowText(s.debugWindow == 1) + "\r\n" +
           DebugPerCommandWaitText(s.perCommandWait == 1) + "\r\n";
}

DebugSettings DefaultDebugSettings(const std::string& installPath) {
    DebugSettings s;
    s.debugWindow = 1;
    // installPath is joined directly, so it must already end with a separator. If the cut drops
    // the final backslash, LooseFilesFolder adds it back.
    s.folder =
        std::string(SjisPrefix(installPath + Sjis("開発環境") + "\\", DebugSettings::kFolderMax));
    return s;
}

DebugSettings ReadDebugSettings(const std::string& installPath) {
    const std::string folder = installPath + kFolderName;
    // A failure here is only logged; the defaults can still be returned below.
    if (!MakeDirectories(NativePath(folder)))
        ErrorLog().Printf("debug settings: the folder %s cannot be made",
                          NativePath(folder).c_str());
    const std::string file = NativePath(folder + "\\" + kFileName);
    if (auto bytes = ReadWholeFile(file))
        return ParseDebugSettings(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    DebugSettings s = DefaultDebugSettings(installPath);
    // A file that is there but cannot be read is the developer's: it is not replaced.
    if (FileExists(file)) {
        ErrorLog().Printf("debug settings: %s cannot be read; the defaults are used", file.c_str());
        return s;
    }
    const std::string text = FormatDebugSettings(s);
    // The settings are returned even if this write fails, and the next call tries again.
    if (!WriteFileAtomic(file, text.data(), text.size()))
        ErrorLog().Printf("debug settings: %s cannot be written", file.c_str());
    return s;
}

std::string LooseFilesFolder(const DebugSettings& s, const std::string& installPath) {
    std::string folder = s.folder;
    // A relative folder goes below installPath: "dev" with "\game\" gives "\game\dev\", and an
    // empty line gives installPath itself.
    if (folder.empty() || (folder[0] != '/' && folder[0] != '\\')) folder = installPath + folder;
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

}  // namespace tessaroy
