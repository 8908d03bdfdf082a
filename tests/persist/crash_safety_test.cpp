// Crash safety of the player's files: a child process saves two slots, the system data and
// the read flags in a loop and is killed with SIGKILL at random moments; after every kill each
// file must be the previous complete file or the new complete file, never torn or lost, and no
// temporary file may pile up. TESSAROY_CRASH_ROUNDS sets the number of kills (a longer
// campaign: scripts/crash_campaign).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/sjis.h"
#include "persist/read_flags.h"
#include "persist/save_file.h"
#include "persist/system_file.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

constexpr int32_t kSlots = 2;

// Where the child has got to: round `started` is being written, `done` is the last one whose
// every file was written.
struct Progress {
    std::atomic<int64_t> started;
    std::atomic<int64_t> done;
};

struct Game {
    CMemoryEntrySource source;
    CScriptData data;
    CReadFlags flags;
    std::string base;
    explicit Game(std::string folder) : base(std::move(folder)) {
        source.Add("main.txt", "a<KW>b<KW>#");
        data.SetScriptSource(&source);
        data.Vars().Declare("v", 0, 0, 1 << 30);
        (void)data.LoadScript("main.txt");
        (void)flags.LoadReadFlags(CReadFlags::CountEntries({"main.txt"}, source, nullptr), base);
    }
    // Every file of round r: the round in each slot's comment and variable, in the system
    // data, and in the parity of a read flag.
    void Write(int64_t r) {
        auto header = std::make_unique<SaveHeader>();
        std::memset(header.get(), 0, sizeof *header);
        std::tm t{};
        t.tm_year = 126;
        t.tm_mday = 1;
        const std::string round = std::to_string(r);
        FillSlotInfo(header->info, t, "s", round, 0xFFFFFF, 0);
        data.Vars().SetVar("v", static_cast<int32_t>(r));
        (void)flags.SetFlag(flags.FindScript("main.txt"), 1, static_cast<uint8_t>(r & 1));
        for (int32_t slot = 1; slot <= kSlots; ++slot)
            (void)SaveGame(slot, *header, data, &flags, base, nullptr);
        data.System().reserved[0] = static_cast<int32_t>(r);
        (void)SaveSystemData(data.System(), data.Vars(), base);
    }
};

int64_t RoundOfSlot(const std::string& base, int32_t slot, std::string* why) {
    auto bytes = ReadWholeFile(SaveFilePath(base, slot));
    if (!bytes) {
        *why = "missing";
        return -1;
    }
    auto header = std::make_unique<SaveHeader>();
    auto body = std::make_unique<SaveBody>();
    if (!DecodeSaveFile(*bytes, *header, *body, why)) return -1;
    return std::atoll(header->info.comment);
}

int64_t RoundOfSystem(const std::string& base, std::string* why) {
    auto bytes = ReadWholeFile(base + "sys/system.dat");
    if (!bytes || bytes->size() != sizeof(SystemData)) {
        *why = bytes ? "size " + std::to_string(bytes->size()) : "missing";
        return -1;
    }
    SystemData s;
    std::memcpy(&s, bytes->data(), sizeof s);
    return s.reserved[0];
}

TEST(CrashSafety, EveryFileIsTheOldOrTheNewOneAfterAKill) {
    SetMessageBoxMode(MessageBoxMode::kHeadless);
    testsupport::TempDir temp;
    const std::string base = temp.Path() + "/";
    int rounds = 200;
    if (const char* env = std::getenv("TESSAROY_CRASH_ROUNDS"))
        rounds = std::max(1, std::atoi(env));

    // The two forms the read flags can take: flag 1 clear or set.
    std::vector<uint8_t> flagForms[2];
    {
        Game g(base);
        for (int parity = 0; parity < 2; ++parity) {
            (void)g.flags.SetFlag(g.flags.FindScript("main.txt"), 1, static_cast<uint8_t>(parity));
            ASSERT_TRUE(g.flags.SaveReadFlags(base));
            flagForms[parity] = ReadWholeFile(base + "sys/kidoku.dat").value();
        }
        g.Write(0);
    }
    void* shared =
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    Progress* progress = new (shared) Progress{};
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pause(0, 100000);  // microseconds
    int64_t written = 0;
    for (int k = 0; k < rounds; ++k) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Game g(base);
            for (int64_t r = progress->done.load() + 1;; ++r) {
                progress->started.store(r);
                g.Write(r);
                progress->done.store(r);
            }
        }
        usleep(static_cast<useconds_t>(pause(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const int64_t started = progress->started.load(), done = progress->done.load();
        written = std::max(written, done);
        auto allowed = [&](int64_t r) { return r == done || r == started; };
        for (int32_t slot = 1; slot <= kSlots; ++slot) {
            std::string why;
            const int64_t r = RoundOfSlot(base, slot, &why);
            ASSERT_TRUE(allowed(r)) << "kill " << k << ": slot " << slot << " holds round " << r
                                    << " (" << why << "), rounds " << done << ".." << started;
        }
        std::string why;
        const int64_t sys = RoundOfSystem(base, &why);
        ASSERT_TRUE(allowed(sys) || (done == 0 && sys == 0))
            << "kill " << k << ": system.dat round " << sys << " (" << why << ")";
        const std::vector<uint8_t> flags =
            ReadWholeFile(base + "sys/kidoku.dat").value_or(std::vector<uint8_t>{});
        ASSERT_TRUE(flags == flagForms[0] || flags == flagForms[1])
            << "kill " << k << ": kidoku.dat is torn (" << flags.size() << " bytes)";
        // A cut write leaves its temporary file, removed before the next write of that file:
        // at most one for each of the five files.
        int temporary = 0;
        for (const char* folder : {"save", "sys"})
            for (const auto& e : std::filesystem::directory_iterator(base + folder))
                if (e.path().filename().string().find(".tmp-") != std::string::npos) ++temporary;
        ASSERT_LE(temporary, kSlots + 2) << "kill " << k;
    }
    EXPECT_GT(written, rounds / 10) << "the children finished too few rounds";
    munmap(shared, sizeof(Progress));
}

}  // namespace
