// Named locks standing for system-wide named mutexes: a lock file per name, held with flock,
// so the lock goes away when its holder dies. The files live in $XDG_RUNTIME_DIR, or in a
// per-user folder under /tmp.
#pragma once

#include <string>

namespace tessaroy {

class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock() { Release(); }
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Takes the named lock without waiting; false when another process holds it (or the lock
    // file cannot be made).
    bool Acquire(const std::string& name);
    void Release();
    bool Held() const { return m_fd >= 0; }

    // True when some process holds the named lock.
    static bool IsHeld(const std::string& name);
    static std::string LockPath(const std::string& name);

private:
    int m_fd = -1;
};

}  // namespace tessaroy
