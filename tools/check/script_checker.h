// The script checker: reads every script and table of a game the way the engine reads them
// (its statement splitter, tokenizer, command table, table loaders and page layout) and lists
// every problem it can find before the game is played.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaroy {
class IEntrySource;
}  // namespace tessaroy
using tessaroy::IEntrySource;

enum class Severity { kWarning, kError };

struct Finding {
    std::string file;   // UTF-8
    uint32_t line = 0;  // 0: the file as a whole
    Severity severity = Severity::kError;
    std::string message;  // UTF-8
};

// Where the checker finds a game's files. A source left null is not checked against.
struct CheckInput {
    IEntrySource* scripts = nullptr;       // scripts and tables (required)
    std::vector<std::string> scriptNames;  // every script to check (CP932 names)
    IEntrySource* pictures = nullptr;
    IEntrySource* music = nullptr;
    IEntrySource* soundEffects = nullptr;
    IEntrySource* voices = nullptr;
    IEntrySource* voices2 = nullptr;
    // Whether a movie of the game's Movie folder exists (CP932 name); null: not checked.
    std::function<bool(const std::string&)> movieExists;
    // What reading the files found already (a loose file that is not valid text).
    std::vector<Finding> readFindings;
};

// Every finding, sorted by file and line.
std::vector<Finding> CheckGame(const CheckInput& input);

// "file:line: error: message" (the line left out when it is 0).
std::string FormatFinding(const Finding& finding);
