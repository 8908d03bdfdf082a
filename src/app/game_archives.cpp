// Opening the game's archives and reading its start-up settings.
#include "app/game_archives.h"

#include "app/setting_file.h"
#include "core/error_log.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace tessaroy {

namespace {

// Opens the game's archives and reads the movie-skip setting, both starting from the install path.
// Archive names become paths through ResolveArchivePath, then go to OpenRequired, which reports a
// failure and stops the start-up, or to OpenOptional, which lets the game go on. Paths stay in the
// engine's CP932 form and pass through NativePath for the file system checks, while messages
// written here as UTF-8 are converted before they are shown.
std::string Cp932(std::string_view utf8) {
    return Utf8ToCp932(utf8).value_or(std::string(utf8));
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

void ShowStartupError(WindowHandle owner, std::string_view messageUtf8) {
    static const std::string caption = "ERROR";
    ShowMessageBox(owner, Cp932(messageUtf8), caption, MB_OK);
}

// A null archive ends like a file that will not open: with the message and false. The key is set
// before Open.
bool OpenRequired(CArchive* archive, const std::string& path, std::string_view key,
                  WindowHandle owner, std::string_view failureUtf8) {
    if (archive) {
        archive->SetKey(std::string(key));
        if (archive->Open(path)) return true;
    }
    ShowStartupError(owner, failureUtf8);
    return false;
}

// A null archive or an absent file returns silently, before the key is set.
void OpenOptional(CArchive* archive, const std::string& path, std::string_view key) {
    if (!archive || !FileExists(NativePath(path))) return;
    archive->SetKey(std::string(key));
    // Optional: Open reports its own failure, and the game runs without this archive.
    (void)archive->Open(path);
}

}  // namespace

// An empty path stays empty; adding a separator would turn relative names into absolute ones.
std::string WithTrailingSeparator(const std::string& installPath) {
    if (installPath.empty() || IsSeparator(installPath.back())) return installPath;
    return installPath + "\\";
}

// With the install path "/game", "a.arc" gives "/game\a.arc", while "/data/a.arc" is returned
// unchanged.
std::string ResolveArchivePath(const std::string& installPath, const std::string& value) {
    if (!value.empty() && IsSeparator(value[0])) return value;
    return WithTrailingSeparator(installPath) + value;
}

// The first required archive that fails ends the sequence; those opened before it are not closed
// here.
bool OpenGameArchives(const GameArchiveSet& archives, const std::string& installPath,
                      const GameArchiveNames& names, WindowHandle owner, std::string_view key,
                      bool skipScriptArchive) {
    auto path = [&](const std::string& value) { return ResolveArchivePath(installPath, value); };
    if (!skipScriptArchive && !OpenRequired(archives.script, path(names.script), key, owner,
                                            "スクリプトのアーカイブがありません"))
        return false;
    if (!OpenRequired(archives.pict, path(names.pict), key, owner, "画像のアーカイブがありません"))
        return false;
    if (!OpenRequired(archives.bgm, path(names.bgm), key, owner, "ＢＧＭのアーカイブがありません"))
        return false;
    if (!OpenRequired(archives.se, path(names.se), key, owner, "ＳＥのアーカイブがありません"))
        return false;
    OpenOptional(archives.voice, path(names.voice), key);
    OpenOptional(archives.voice2, path(names.voice2), key);
    return true;
}

// Converted once at the first call; the returned reference stays valid for later callers.
const std::string& MovieSkipSettingKey() {
    static const std::string key = Cp932("ムービーの読み飛ばし");
    return key;
}

int32_t ReadStartupSettings(const std::string& installPath) {
    const std::string folder = WithTrailingSeparator(installPath) + "sys\\";
    // A failure here is only logged; the steps below still run and end in flag 0 if no file can be
    // read.
    if (!MakeDirectories(NativePath(folder)))
        ErrorLog().Write("ReadStartupSettings: cannot create the folder " + Cp932ToUtf8(folder));
    const std::string file = folder + "setting.ini";

    CSettingFile settings;
    if (FileExists(NativePath(file))) {
        if (!settings.Load(file)) {
            // Leave a file we cannot read as it is rather than replace the user's settings.
            ErrorLog().Write("ReadStartupSettings: cannot read " + Cp932ToUtf8(file));
            return 0;
        }
        // Compares at most two characters, so short values do no harm: "ON" and "ONLY" give 1,
        // while "on", "O" and an empty value give 0.
        return settings.Get(MovieSkipSettingKey()).compare(0, 2, "ON") == 0 ? 1 : 0;
    }
    settings.Set(MovieSkipSettingKey(), "OFF");
    if (!settings.Save(file))
        ErrorLog().Write("ReadStartupSettings: cannot write " + Cp932ToUtf8(file));
    return 0;
}

}  // namespace tessaroy
