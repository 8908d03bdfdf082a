// tessaroy-check: reads a game's scripts and tables and lists every problem it finds, one per
// line as "file:line: error: message" or "warning:", before anyone plays the game.
#include <cstdio>
#include <cstring>
#include <string>

#include "checked_game.h"
#include "core/sjis.h"
#include "script_checker.h"

namespace {

// Turns the command line into CheckOptions, opens the game, prints the findings to standard output
// and folds their counts into the exit status. Usage and opening errors go to standard error with
// status 2, which keeps them apart from findings.
const char kUsage[] =
    "usage: tessaroy-check [--werror] [--loose DIR [--utf8]] [--install-file FILE | GAMEDIR]\n"
    "  GAMEDIR              a game folder with its install.ini (its archives are read)\n"
    "  --install-file FILE  the game of this installation file\n"
    "  --loose DIR          scripts and tables in DIR stand in for the script archive's\n"
    "  --utf8               the loose .txt and .csv files are UTF-8 with LF line ends\n"
    "  --werror             warnings count as errors for the exit status\n"
    "Exit status: 0 clean, 1 errors found, 2 usage error or unreadable game.\n";

}  // namespace

int main(int argc, char** argv) {
    CheckOptions options;
    bool werror = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as an option's value and advances the loop's index, so that the
        // value is not read again as an option. It returns false when nothing follows.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        if (a == "--werror") {
            werror = true;
        } else if (a == "--utf8") {
            options.utf8 = true;
        } else if (a == "--loose") {
            if (!value(&options.looseDir)) return std::fputs(kUsage, stderr), 2;
        } else if (a == "--install-file") {
            if (!value(&options.installFile)) return std::fputs(kUsage, stderr), 2;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            // Only one game folder is accepted: a second bare argument fails this test and ends as
            // unknown.
            return 0;
        } else if (!a.empty() && a[0] != '-' && options.gameDir.empty()) {
            options.gameDir = a;
        } else {
            std::fprintf(stderr, "tessaroy-check: unknown argument %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    std::string error;
    std::unique_ptr<CheckedGame> game = OpenCheckedGame(options, &error);
    if (!game) {
        std::fprintf(stderr, "tessaroy-check: %s\n", tessaroy::TextForPeople(error).c_str());
        return 2;
    }
    int errors = 0, warnings = 0;
    // Findings that are not errors are counted as warnings.
    for (const Finding& f : CheckGame(game->Input())) {
        // Findings may quote CP932 script text; the terminal reads UTF-8.
        std::printf("%s\n", tessaroy::TextForPeople(FormatFinding(f)).c_str());
        (f.severity == Severity::kError ? errors : warnings)++;
    }
    // The conditional applies to the whole "or". Three warnings and no errors give 0, or 1 with
    // --werror.
    return errors > 0 || (werror && warnings > 0) ? 1 : 0;
}
