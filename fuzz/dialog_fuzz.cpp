// The input file's dialog lines driving the save and load dialog and the option dialog without a
// window, as a headless run does: the lines are queued, the dialog opens, takes them one by one
// and ends as if cancelled when they run out. The save dialog works on a folder that holds two
// saves at the start of every input (so loading, deleting, protecting, sorting and overwriting
// have rows to act on); the message boxes it asks are answered yes or no by the first byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_file.h"
#include "persist/save_dialog.h"
#include "platform/dialog_script.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "script/system_data.h"
#include "ui/option_dialog.h"

using namespace tessaroy;

namespace {

namespace fs = std::filesystem;

struct Rig {
    // In memory where there is a tmpfs: the dialog's saves sync to disk.
    std::string base = (fs::is_directory("/dev/shm") ? "/dev/shm/tessaroy_dialog_fuzz_"
                                                     : FuzzFilePath("dialog", "_")) +
                       std::to_string(::getpid()) + "/";
    CMemoryEntrySource source;
    std::unique_ptr<CScriptData> data;
    SystemData defaults{};
    std::vector<uint32_t> screen = std::vector<uint32_t>(800 * 600, 0x00336699);
    std::vector<SpeakerEntry> speakers = {{0x0000ff, "A"}, {0x00ff00, "B"}};
    std::map<fs::path, std::vector<uint8_t>> saves;  // the folder at the start of each input

    Rig() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (!InitPlatformVideo(true)) __builtin_trap();
        SetMessageBoxMode(MessageBoxMode::kSilent);
        source.Add("main.txt", std::string("a<KW>b<KW>#"));
        SetSystemDefaults(defaults, 0);
        fs::remove_all(base);
        fs::create_directories(base);
        NewStory();
        SetHeadlessAnswer(IDYES);
        for (const char* line : {"slot 0", "act"}) QueueDialogLine(line);
        (void)Save(0);
        for (const char* line : {"slot 2", "comment x", "setcomment", "protect 0 1", "act"})
            QueueDialogLine(line);
        (void)Save(0);
        ClearDialogLines();
        for (const auto& e : fs::recursive_directory_iterator(base))
            if (e.is_regular_file()) saves[e.path()] = ReadWholeFile(e.path().string());
        if (saves.empty()) __builtin_trap();
    }

    static std::vector<uint8_t> ReadWholeFile(const std::string& path) {
        std::vector<uint8_t> bytes;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            uint8_t buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                bytes.insert(bytes.end(), buf, buf + n);
            std::fclose(f);
        }
        return bytes;
    }

    // A story at its first click wait, as the game is when the player opens the dialog.
    void NewStory() {
        data = std::make_unique<CScriptData>();
        data->SetScriptSource(&source);
        data->Vars().Declare("v", 0, 0, 1000);
        if (data->LoadScript("main.txt") != 1) __builtin_trap();
        data->System() = defaults;
    }

    void ResetFolder() {
        fs::remove_all(base);
        for (const auto& [path, bytes] : saves) {
            fs::create_directories(path.parent_path());
            if (!WriteFuzzFile(path.string(), bytes.data(), bytes.size())) __builtin_trap();
        }
        NewStory();
    }

    bool Save(int32_t mode) {
        SaveDialogContext c;
        c.data = data.get();
        c.baseFolder = base;
        c.picture = [this] {
            PixelView v;
            v.pixels = reinterpret_cast<uint8_t*>(screen.data());
            v.width = 800;
            v.height = 600;
            v.pitch = 800 * 4;
            v.format = kPixelFormat8888;
            return v;
        };
        return OpenSaveDialog(mode, c);
    }

    bool Options(int32_t page) {
        SystemData settings = defaults;
        OptionDialogContext c;
        c.settings = &settings;
        c.speakers = &speakers;
        c.apply = [] {};
        c.fonts = [] {
            return std::vector<OptionFont>{{"MS Gothic", "MS Gothic"}, {"Mincho", "Mincho"}};
        };
        return ShowOptionDialog(page, c);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1 || size > 4096) return 0;
    static Rig* rig = new Rig;
    // The first byte: the dialog (bits 0-1: save, load, options), the option page (bits 2-4)
    // and the boxes' answer (bit 7).
    const uint8_t mode = bytes[0];
    SetHeadlessAnswer(mode & 0x80 ? IDNO : IDYES);
    ClearDialogLines();
    std::string_view text(reinterpret_cast<const char*>(bytes + 1), size - 1);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        QueueDialogLine(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    if ((mode & 3) < 2) {
        rig->ResetFolder();
        (void)rig->Save(mode & 3);
    } else {
        (void)rig->Options(((mode >> 2) & 7) % 5);
    }
    ClearDialogLines();
    return 0;
}
