// Named locks over flock.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tessaroy {

namespace {
// Turns a lock name into a file path and takes an flock on that file. The lock lives in the open
// descriptor, not in the file, which stays behind on disk. Acquire keeps its descriptor until
// Release, while IsHeld opens one of its own and closes it again.
int OpenLockFile(const std::string& name) {
    std::string path = CInstanceLock::LockPath(name);
    if (path.empty()) return -1;
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}
}  // namespace

std::string CInstanceLock::LockPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir;
    if (runtime && *runtime) {
        dir = runtime;
    } else {
        dir = "/tmp/tessaroy-" + std::to_string(::getuid());
        ::mkdir(dir.c_str(), 0700);
        // A shared folder: use it only when it is really ours.
        struct stat st;
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            return "";
    }
    return dir + "/" + name + ".lock";
}

bool CInstanceLock::Acquire(const std::string& name) {
    // The lock held so far goes first, so a failed Acquire leaves the object holding nothing.
    Release();
    int fd = OpenLockFile(name);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CInstanceLock::Release() {
    if (m_fd < 0) return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

bool CInstanceLock::IsHeld(const std::string& name) {
    int fd = OpenLockFile(name);
    if (fd < 0) return false;
    // A shared request clashes with an exclusive holder, even one in this process, but not with
    // another probe.
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held) ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

}  // namespace tessaroy
