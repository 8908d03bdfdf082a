// The game the checker reads: its archives from an installation file or a game folder, and
// optionally a folder of loose scripts and tables that stand in for the script archive's.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "script_checker.h"

struct CheckOptions {
    std::string installFile;  // an installation file, or empty
    std::string gameDir;      // a game folder with its install.ini, or empty
    std::string looseDir;     // loose scripts and tables, or empty
    bool utf8 = false;        // loose .txt/.csv files are UTF-8 (converted as the packer does)
};

class CheckedGame {
public:
    virtual ~CheckedGame() = default;
    virtual const CheckInput& Input() const = 0;
};

// Nothing, with *error set, when the game cannot be read.
std::unique_ptr<CheckedGame> OpenCheckedGame(const CheckOptions& options, std::string* error);

// UTF-8 text with LF line ends to the engine's CP932 with CR LF; nothing, with *error naming the
// line, when a character cannot be written in CP932.
std::optional<std::string> SourceTextToCp932(std::string text, std::string* error);
