// Runs the built program as a child process and collects what it says and how it ends.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace e2e {

struct Result {
    int status = -1;  // exit status, or -1 when it did not end normally
    std::string out, err;
};

// The built program (test programs know the build folder).
#ifdef TESSAROY_BINARY_DIR
inline std::string ProgramPath() {
    return std::string(TESSAROY_BINARY_DIR) + "/tessaroy";
}
#endif
// Whether a command is on the PATH (the tests that need Xvfb, ImageMagick or xdotool skip
// without them).
bool HaveTool(const char* tool);

// Runs argv (argv[0] is the program) and waits for it at most timeoutSeconds.
Result Run(const std::vector<std::string>& argv, int timeoutSeconds = 60);

// A program left running in the background.
class Background {
public:
    explicit Background(const std::vector<std::string>& argv);
    ~Background();
    // Signals it and waits for its exit status (-1 when it had to be killed).
    int Stop(int signal, int timeoutSeconds = 20);

private:
    pid_t m_pid = -1;
};

}  // namespace e2e
