// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Also the per-test runtime folder that keeps lock files of parallel tests apart.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Writes a file inside the folder (parents created); returns its path.
    std::string Write(const std::string& name, const std::string& contents) const;

private:
    std::string m_path;
};

// Points XDG_RUNTIME_DIR and XDG_CONFIG_HOME into the folder for as long as the object lives.
class ScopedUserDirs {
public:
    explicit ScopedUserDirs(const TempDir& dir);
    ~ScopedUserDirs();

private:
    std::string m_oldRuntime, m_oldConfig;
    bool m_hadRuntime, m_hadConfig;
};

std::string ReadFile(const std::string& path);

}  // namespace testsupport
