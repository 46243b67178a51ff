/*
 * Checks that a CSectionLock taken twice by one thread keeps another thread out until both Lock
 * calls have been matched by an Unlock.
 */
#include "trace/section_lock.h"

#include <gtest/gtest.h>

#include "blocking_probe.h"

TEST(SectionLockTest, OwnerMayReenterAndOthersWaitUntilFullyReleased) {
    CSectionLock lock;
    lock.Lock();
    lock.Lock();  // re-entry by the owner must not deadlock

    BlockingProbe other([&] { CSectionLockGuard guard(&lock); });
    EXPECT_TRUE(other.StaysBlocked());
    lock.Unlock();
    EXPECT_TRUE(other.StaysBlocked()) << "one Unlock per Lock";
    lock.Unlock();
    EXPECT_TRUE(other.Finishes());
}
