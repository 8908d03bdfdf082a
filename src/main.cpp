// The program entry: the command line, the install command, the headless set-up, and the
// application object on the stack for the whole run.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/adv_system_app.h"
#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/session_recorder.h"
#include "core/error_log.h"
#include "platform/clock.h"
#include "platform/installation.h"
#include "platform/message_box.h"
#include "platform/window.h"

using namespace tessaroy;

// Runs the program from command line to exit code. Help, version and install requests return
// before any clock or video is set up; otherwise the clock, message box mode and renderer are
// chosen first, then video is opened, and the application runs in an inner block with at most one
// frame hook attached.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine cl;
    std::string error;
    if (!ParseCommandLine(args, &cl, &error)) {
        std::fprintf(stderr, "tessaroy: %s\n%s", error.c_str(), UsageText());
        return CAdvSystemApp::kExitUsage;
    }
    if (cl.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (cl.version) {
        std::puts("tessaroy 1.2");
        return 0;
    }
    if (!cl.installGameDir.empty()) {
        std::string target = cl.installFile.empty() ? UserInstallationFile() : cl.installFile;
        if (!InstallGame(cl.installGameDir, target, &error)) {
            std::fprintf(stderr, "tessaroy: %s\n", error.c_str());
            return CAdvSystemApp::kExitFailed;
        }
        std::printf("tessaroy: installed %s into %s\n", cl.installGameDir.c_str(), target.c_str());
        return 0;
    }
    std::vector<ScriptedMessage> input;
    // Loaded before video is opened, so an unreadable input file ends the run with the usage code
    // and no window.
    if (!cl.inputFile.empty() && !CHeadlessRun::LoadInput(cl.inputFile, &input, &error)) {
        std::fprintf(stderr, "tessaroy: %s\n", error.c_str());
        return CAdvSystemApp::kExitUsage;
    }
    if (!cl.logFile.empty()) {
        ErrorLog().SetFileName(cl.logFile);
        ErrorLog().SetMode(CErrorLog::kAppend);
    }

    // Both clocks are declared outside the inner block because SetCurrentClock is given their
    // addresses and the application runs on them.
    VirtualClock virtualClock;
    std::optional<RecordingClock> recordingClock;
    // Headless is tested first: recordingClock then stays empty, so no recorder is made below even
    // if a record file is named.
    if (cl.headless) {
        SetCurrentClock(&virtualClock);
        CHeadlessRun::StartClock(input, virtualClock);
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        SetHeadlessAnswer(cl.answer);
    } else if (!cl.recordFile.empty()) {
        recordingClock.emplace();
        SetCurrentClock(&*recordingClock);
    }
    // Any name other than "gl" or "software", an empty one included, selects kAuto.
    SetRendererChoice(cl.renderer == "gl"         ? RendererChoice::kGl
                      : cl.renderer == "software" ? RendererChoice::kSoftware
                                                  : RendererChoice::kAuto);
    if (!InitPlatformVideo(cl.headless)) {
        ShowMessageBox(nullptr, "The display cannot be opened.", "ERROR", MB_OK);
        return CAdvSystemApp::kExitFailed;
    }

    int32_t status;
    {
        // Must be worked out before input is moved into run, which may leave it empty.
        bool scripted = cl.headless || !input.empty() || !cl.screenshots.empty() || cl.frames != 0;
        CAdvSystemApp app(cl);
        CHeadlessRun run(app, std::move(input), cl.screenshots, cl.frames);
        std::optional<CSessionRecorder> recorder;
        if (recordingClock) {
            // The recorder takes the single hook place, so a scripted run is handed to it instead;
            // with frames = 10 and a record file, it receives &run.
            recorder.emplace(cl.recordFile, *recordingClock, scripted ? &run : nullptr);
            if (!recorder->Ok()) {
                std::fprintf(stderr, "tessaroy: cannot write %s\n", cl.recordFile.c_str());
                return CAdvSystemApp::kExitUsage;
            }
            app.SetFrameHooks(&*recorder);
        } else if (scripted) {
            app.SetFrameHooks(&run);
        }
        status = app.Main();
        if (cl.headless && app.FramesRun() > 0)
            std::fprintf(stderr, "headless: %llu frames, %u ms\n",
                         static_cast<unsigned long long>(app.FramesRun()), GetTime());
        // Only a zero status is replaced, so a failure code from Main is kept.
        if (status == 0 && (run.FailedScreenshots() > 0 || app.AudioCaptureFailed()))
            status = CAdvSystemApp::kExitFailed;
    }
    // The block has ended, so recorder, run and app are destroyed, in that order, before video
    // shuts down.
    TimerService::ResetGlobal();
    ShutdownPlatformVideo();
    // Clears the pointer before the local clocks go out of scope.
    SetCurrentClock(nullptr);
    return status;
}
