// The installation file.
#include "platform/installation.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/file_system.h"
#include "platform/text_codec.h"

namespace tessaroy {

namespace {

namespace fs = std::filesystem;

// Reads NAME=VALUE text into a checked installation record, and writes such a file for a game
// folder. Reading resolves the root folder first, because archive names that are not absolute are
// put behind it, and stops at the first value that is missing or unusable. Installing reuses the
// reader as its test: the new text goes to a probe file, is read back, and only then replaces the
// target. The order of these keys must match the order of the field pointers in ReadInstallation,
// which pairs them by index.
const char* const kArchiveKeys[] = {"PICT_ARC",  "SCRIPT_ARC", "BGM_ARC",
                                    "VOICE_ARC", "VOICE2_ARC", "SE_ARC"};

// The '\r' is in the set so that files with CRLF line ends give the same values; a string of
// blanks only becomes empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// NAME=VALUE lines; blank lines and lines starting with '#' or ';' are skipped. The first
// occurrence of a name wins.
std::map<std::string, std::string> ParseValues(const std::vector<uint8_t>& bytes) {
    std::map<std::string, std::string> values;
    std::string text(bytes.begin(), bytes.end());
    // A UTF-8 byte order mark would otherwise become part of the first name and hide that key.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = Trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // The first '=' splits the line, so a value may contain more of them: "A=b=c" gives "b=c".
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = Trim(line.substr(0, eq));
        // emplace leaves an existing entry alone, which is what lets the first occurrence win.
        if (!name.empty()) values.emplace(name, Trim(line.substr(eq + 1)));
    }
    return values;
}

std::optional<std::string> ToEngine(const std::string& utf8) {
    return Utf8ToCp932(utf8);
}

}  // namespace

std::string UserInstallationFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A variable that is set but empty counts as unset, here and for HOME below.
    if (config && *config) {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/tessaroy/install.ini";
}

std::optional<Installation> ReadInstallation(const std::string& nativePath, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<Installation> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    auto bytes = ReadWholeFile(nativePath);
    if (!bytes) return fail("cannot read " + nativePath);
    auto values = ParseValues(*bytes);

    std::error_code ec;
    // Made absolute so that a root taken from the file's own folder does not depend on the current
    // directory later.
    fs::path folder = fs::absolute(fs::path(nativePath), ec).parent_path();
    std::string root;
    auto it = values.find("INSTALL_PATH");
    if (it == values.end() || it->second.empty()) {
        root = folder.string();
    } else {
        fs::path p(it->second);
        // A relative INSTALL_PATH counts from the folder of the file: "../game" in
        // /a/b/install.ini gives /a/game.
        root = (p.is_absolute() ? p : folder / p).lexically_normal().string();
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    auto rootCp932 = ToEngine(root);
    if (!rootCp932) return fail("INSTALL_PATH cannot be written in the game's character set");

    Installation inst;
    // The root ends in a backslash, so names can be appended directly: /a/game and "x.arc" give
    // "/a/game\x.arc".
    inst.installPath = *rootCp932 + "\\";
    std::string* fields[] = {&inst.pictArc,  &inst.scriptArc, &inst.bgmArc,
                             &inst.voiceArc, &inst.voice2Arc, &inst.seArc};
    for (size_t i = 0; i < 6; ++i) {
        auto v = values.find(kArchiveKeys[i]);
        if (v == values.end() || v->second.empty())
            return fail(std::string(kArchiveKeys[i]) + " is missing");
        auto name = ToEngine(v->second);
        if (!name)
            return fail(std::string(kArchiveKeys[i]) +
                        " cannot be written in the game's character set");
        *fields[i] = v->second[0] == '/' ? *name : inst.installPath + *name;
    }
    auto type = values.find("INSTALL_TYPE");
    if (type == values.end() || type->second.empty()) return fail("INSTALL_TYPE is missing");
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so "0x10" is 16 and "010"
    // is 8.
    unsigned long long n = std::strtoull(type->second.c_str(), &end, 0);
    // errno catches values too large for 64 bits. The minus sign needs its own test, because
    // strtoull accepts it and wraps the result to a positive number.
    if (*end != '\0' || errno != 0 || n > 0xFFFFFFFFull || type->second[0] == '-')
        return fail("INSTALL_TYPE is not a number");
    inst.installType = static_cast<uint32_t>(n);
    return inst;
}

bool InstallGame(const std::string& gameDir, const std::string& target, std::string* why) {
    std::error_code ec;
    fs::path dir = fs::absolute(fs::path(gameDir), ec).lexically_normal();
    std::string dirText = dir.string();
    while (dirText.size() > 1 && dirText.back() == '/') dirText.pop_back();
    std::string source = dirText + "/install.ini";
    auto bytes = ReadWholeFile(source);
    if (!bytes) {
        if (why) *why = "the game folder has no install.ini: " + source;
        return false;
    }
    auto values = ParseValues(*bytes);
    // Replaces any path in the source file, since the target normally lies outside the game folder
    // and must point back to it.
    values["INSTALL_PATH"] = dirText;
    std::string text = "# Written by tessaroy --install\n";
    // The map writes the entries sorted by name; comments and repeated names of the source are not
    // carried over.
    for (const auto& [name, value] : values) text += name + "=" + value + "\n";
    // Check what will be read back before replacing the user's file.
    std::string probe = target + ".check";
    // The parent folder is created first, as both the probe and the target go into it.
    if (!MakeDirectories(fs::path(target).parent_path().string()) ||
        !WriteFileAtomic(probe, text.data(), text.size())) {
        if (why) *why = "cannot write " + target;
        return false;
    }
    std::string reason;
    bool ok = ReadInstallation(probe, &reason).has_value();
    // Removed before the verdict is looked at, so the probe is cleaned up on both outcomes; ec
    // keeps a failed removal from throwing.
    fs::remove(probe, ec);
    if (!ok) {
        if (why) *why = source + ": " + reason;
        return false;
    }
    if (!WriteFileAtomic(target, text.data(), text.size())) {
        if (why) *why = "cannot write " + target;
        return false;
    }
    return true;
}

}  // namespace tessaroy
