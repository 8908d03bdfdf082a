// Child processes for the whole-program tests.
#include "support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <cstdlib>

namespace e2e {

// Starts child processes with fork and execv, either run to the end with their output captured or
// left in the background with it discarded. Run empties both pipes before it reaps the child,
// while Background keeps the pid until Stop or the destructor signals it. Both end in WaitFor,
// which polls for the exit and falls back to SIGKILL.
bool HaveTool(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

namespace {
std::vector<char*> Argv(const std::vector<std::string>& argv) {
    std::vector<char*> v;
    // These pointers borrow from the caller's strings, which must stay alive until execv.
    for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

int WaitFor(pid_t pid, int timeoutSeconds) {
    for (int i = 0; i < timeoutSeconds * 100; ++i) {
        int st;
        // A child ended by a signal has no exit status and gives -1.
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}
}  // namespace

Result Run(const std::vector<std::string>& argv, int timeoutSeconds) {
    int out[2], err[2];
    Result r;
    if (pipe(out) != 0 || pipe(err) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        auto v = Argv(argv);
        execv(v[0], v.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent; 127 is the
        // shell's status for a command not found.
        _exit(127);
    }
    // While the parent held a write end open, read would never report the end of the output.
    close(out[1]);
    close(err[1]);
    // Read both pipes until they close, or until the time is up.
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    time_t deadline = time(nullptr) + timeoutSeconds;
    while (open > 0 && time(nullptr) < deadline) {
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll ignores a negative descriptor, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    r.status = WaitFor(pid, 5);
    return r;
}

Background::Background(const std::vector<std::string>& argv) {
    m_pid = fork();
    if (m_pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        auto v = Argv(argv);
        execv(v[0], v.data());
        _exit(127);
    }
}

Background::~Background() {
    if (m_pid > 0) Stop(SIGKILL, 5);
}

int Background::Stop(int signal, int timeoutSeconds) {
    if (m_pid <= 0) return -1;
    kill(m_pid, signal);
    int status = WaitFor(m_pid, timeoutSeconds);
    // Forgetting the pid keeps the destructor from signalling a reaped child.
    m_pid = -1;
    return status;
}

}  // namespace e2e
