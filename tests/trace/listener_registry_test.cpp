/*
 * Tests the sorted listener set on its own, then the registry that delivers lines through it. The
 * registry tests register listeners, call Deliver and look at what each listener recorded. One
 * test holds a delivery open on a second thread to show that Remove does not return while the
 * listener is still running.
 */
#include "trace/listener_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>

#include "blocking_probe.h"
#include "gated_listener.h"
#include "recording_listener.h"

namespace {

TEST(ListenerSetTest, KeepsAscendingAddressesWithoutDuplicatesAcrossGrowth) {
    std::vector<RecordingListener> storage(40);
    std::vector<IKezLogCallback*> pointers;
    for (RecordingListener& l : storage) pointers.push_back(&l);
    // The fixed seed repeats the same insertion order on every run of a given build.
    std::shuffle(pointers.begin(), pointers.end(), std::mt19937(7));

    CLogListenerSet set;
    for (IKezLogCallback* p : pointers) set.Insert(p);
    for (IKezLogCallback* p : pointers) set.Insert(p);  // duplicates change nothing
    ASSERT_EQ(set.Count(), 40u);
    for (uint32_t i = 0; i < set.Count(); ++i) EXPECT_EQ(set.At(i), &storage[i]);

    for (size_t i = 0; i < storage.size(); i += 2) set.Erase(&storage[i]);
    set.Erase(&storage[0]);  // absent: no change
    ASSERT_EQ(set.Count(), 20u);
    // With the even indexes erased, position i holds element 2i + 1: position 0 has element 1 and
    // position 19 has element 39.
    for (uint32_t i = 0; i < set.Count(); ++i) EXPECT_EQ(set.At(i), &storage[2 * i + 1]);
}

// A registry with a gate of its own.
class ListenerRegistryTest : public ::testing::Test {
protected:
    // Declared before the registry, which takes its address, so the gate is built first and
    // destroyed last.
    CVersionGate m_oGate;
    CLogListenerRegistry registry{&m_oGate};
};

TEST_F(ListenerRegistryTest, OnlyLowestAddressReceivesLines) {
    ListenerPair pair;
    registry.Add(&pair.High());
    registry.Add(&pair.Low());
    registry.Deliver(3, L"first");
    EXPECT_EQ(pair.Low().Lines(), (std::vector<LoggedLine>{{3, L"first"}}));
    EXPECT_TRUE(pair.High().Lines().empty());

    registry.Remove(&pair.Low());
    registry.Deliver(4, L"second");
    EXPECT_EQ(pair.High().Lines(), (std::vector<LoggedLine>{{4, L"second"}}));
    EXPECT_EQ(pair.Low().Lines().size(), 1u);
}

TEST_F(ListenerRegistryTest, AddedTwiceRemovedOnceReceivesNothing) {
    RecordingListener listener;
    registry.Add(&listener);
    registry.Add(&listener);
    registry.Remove(&listener);
    registry.Add(nullptr);
    registry.Remove(nullptr);
    registry.Deliver(1, L"dropped");
    EXPECT_TRUE(listener.Lines().empty());
}

TEST_F(ListenerRegistryTest, RemoveWaitsForDeliveryInProgress) {
    GatedListener listener;
    registry.Add(&listener);
    std::thread logger([&] { registry.Deliver(1, L"held"); });
    listener.WaitUntilInside();

    BlockingProbe removal([&] { registry.Remove(&listener); });
    // Must not be a check that returns early: leaving before Release would destroy a joinable
    // thread and a probe whose future waits for the blocked call.
    EXPECT_TRUE(removal.StaysBlocked());
    EXPECT_EQ(listener.Inside(), 1);
    listener.Release();
    EXPECT_TRUE(removal.Finishes());
    logger.join();

    registry.Deliver(1, L"after removal");
    EXPECT_EQ(listener.Calls(), 1);
}

}  // namespace
