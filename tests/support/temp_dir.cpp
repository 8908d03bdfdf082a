// Temporary folders for tests.
#include "support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

// Gives a test a folder of its own and points the user's XDG folders into it. TempDir owns the
// folder from construction to destruction; ScopedUserDirs borrows only its path and puts the old
// environment back when it goes.
TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessaroy-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing from the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& contents) const {
    std::string path = File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

ScopedUserDirs::ScopedUserDirs(const TempDir& dir) {
    const char* r = getenv("XDG_RUNTIME_DIR");
    const char* c = getenv("XDG_CONFIG_HOME");
    // The flags tell an unset variable from an empty one, so each is restored as it was.
    m_hadRuntime = r != nullptr;
    m_hadConfig = c != nullptr;
    if (r) m_oldRuntime = r;
    if (c) m_oldConfig = c;
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.Path() + "/config").c_str(), 1);
}

ScopedUserDirs::~ScopedUserDirs() {
    if (m_hadRuntime)
        setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    if (m_hadConfig)
        setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
