// Named locks: one holder at a time, and a lock that dies with its holder.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

// Takes named locks through several CInstanceLock objects in one process, then from a forked child
// that is killed while holding one. IsHeld asks about a name without needing a lock object. Each
// test sets up ScopedUserDirs before it touches a lock.
TEST(InstanceLock, OneHolderAtATime) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs dirs(dir);
    EXPECT_FALSE(CInstanceLock::IsHeld("tessaroy_app"));
    CInstanceLock first, second;
    ASSERT_TRUE(first.Acquire("tessaroy_app"));
    EXPECT_TRUE(CInstanceLock::IsHeld("tessaroy_app"));
    EXPECT_FALSE(second.Acquire("tessaroy_app"));
    EXPECT_TRUE(second.Acquire("tessaroy_menu")) << "names are independent";
    first.Release();
    EXPECT_FALSE(CInstanceLock::IsHeld("tessaroy_app"));
    EXPECT_TRUE(second.Acquire("tessaroy_app"));
    EXPECT_FALSE(CInstanceLock::IsHeld("tessaroy_menu"))
        << "acquiring another name let the first go";
}

TEST(InstanceLock, TheLockGoesWithADeadHolder) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs dirs(dir);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CInstanceLock lock;
        char ok = lock.Acquire("tessaroy_app") ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried for the lock, so the check below cannot run too early.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    EXPECT_TRUE(CInstanceLock::IsHeld("tessaroy_app"));
    kill(child, SIGKILL);
    // kill only sends the signal; waiting makes sure the child has ended. SIGKILL runs no
    // destructor, so Release cannot be what frees the lock.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(CInstanceLock::IsHeld("tessaroy_app"));
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
