/* Starts a program on an X display and measures what a player sees: the milliseconds from exec
 * until its first top-level window is mapped and until the window's centre shows the picture
 * (a pixel other than black), then its CPU-seconds per second while it sits idle and its peak
 * resident memory. Prints one line: map_ms picture_ms idle_cpu_per_s peak_rss_kib.
 * Usage: xwatch SETTLE_SECONDS IDLE_SECONDS PROGRAM [ARGS...] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* utime + stime of the process and its threads, in seconds. */
static double CpuSeconds(pid_t pid) {
    char path[64], buf[4096];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    char* p = strrchr(buf, ')');
    if (!p) return -1;
    unsigned long ut = 0, st = 0;
    /* Fields after the name: state(3) ... utime(14) stime(15). */
    sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut, &st);
    return (double)(ut + st) / sysconf(_SC_CLK_TCK);
}

static long PeakKib(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    long kib = -1;
    if (!f) return -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmHWM: %ld", &kib) == 1) break;
    fclose(f);
    return kib;
}

static int IgnoreErrors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: xwatch SETTLE_SECONDS IDLE_SECONDS PROGRAM [ARGS...]\n");
        return 2;
    }
    double settle = atof(argv[1]), idle = atof(argv[2]);
    argv += 1;
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xwatch: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    double t0 = Now();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double mapMs = -1, picMs = -1;
    Window win = 0;
    while (Now() - t0 < 30000 && mapMs < 0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && mapMs < 0 && !e.xmap.override_redirect) {
                mapMs = Now() - t0;
                win = e.xmap.window;
            }
        }
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            fprintf(stderr, "xwatch: %s ended before mapping a window\n", argv[2]);
            return 1;
        }
        usleep(200);
    }
    while (win && Now() - t0 < 30000 && picMs < 0) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, win, &a) && a.map_state == IsViewable) {
            int x, y;
            Window child;
            XTranslateCoordinates(d, win, root, a.width / 2, a.height / 2, &x, &y, &child);
            XImage* img = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
            if (img) {
                unsigned long px = XGetPixel(img, 0, 0) & 0xFFFFFF;
                XDestroyImage(img);
                if (px != 0) picMs = Now() - t0;
            }
        }
        usleep(500);
    }
    /* Settle, then the idle measure. */
    usleep((useconds_t)(settle * 1e6));
    double c0 = CpuSeconds(pid), w0 = Now();
    usleep((useconds_t)(idle * 1e6));
    double c1 = CpuSeconds(pid), w1 = Now();
    long peak = PeakKib(pid);
    kill(pid, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid, NULL, WNOHANG) != pid; ++i) usleep(100000);
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    printf("%.1f %.1f %.5f %ld\n", mapMs, picMs, (c1 - c0) / ((w1 - w0) / 1e3), peak);
    XCloseDisplay(d);
    return 0;
}
