// The video device window slot: the order of its steps against recorded window operations
// (both targets), and the exported hook with real message-only windows (Windows).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hooks/hooks.h"
#include "hooks/video_device_window.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

#if defined(_WIN32)
// ---- Real windows (first, while the process-wide slot is still empty)
// ---------------------------------------------------------------------

HWND MessageWindow() {
    HWND h = CreateWindowExW(0, L"STATIC", L"kez", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
}

TEST(VideoDeviceWindowHook, DestroysOnlyTheLastRegisteredLiveWindow) {
    HWND a = MessageWindow(), b = MessageWindow(), c = MessageWindow();

    // First in the process: nothing is registered yet, and the argument is ignored.
    RegOrDestroyVideoDeviceDllWnd(false, a);
    EXPECT_TRUE(IsWindow(a));

    RegOrDestroyVideoDeviceDllWnd(true, a);
    RegOrDestroyVideoDeviceDllWnd(true, b);
    RegOrDestroyVideoDeviceDllWnd(false, c);
    EXPECT_TRUE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_TRUE(IsWindow(c));

    RegOrDestroyVideoDeviceDllWnd(false, nullptr);  // b is gone: nothing happens
    EXPECT_TRUE(IsWindow(a));
    EXPECT_TRUE(IsWindow(c));

    RegOrDestroyVideoDeviceDllWnd(true, c);
    RegOrDestroyVideoDeviceDllWnd(true, nullptr);
    RegOrDestroyVideoDeviceDllWnd(false, c);
    EXPECT_TRUE(IsWindow(c));

    RegOrDestroyVideoDeviceDllWnd(true, c);
    RegOrDestroyVideoDeviceDllWnd(false, a);
    EXPECT_FALSE(IsWindow(c));
    EXPECT_TRUE(IsWindow(a));
    DestroyWindow(a);
}
#endif

// ---- Recorded operations --------------------------------------------------------------

std::set<HWND> g_live;
std::vector<std::string> g_calls;

HWND Fake(uintptr_t n) { return reinterpret_cast<HWND>(n); }

OsBool FakeIsWindow(HWND h) {
    g_calls.push_back("is " + std::to_string(reinterpret_cast<uintptr_t>(h)));
    return g_live.count(h) ? 1 : 0;
}

OsBool FakeDestroyWindow(HWND h) {
    g_calls.push_back("destroy " + std::to_string(reinterpret_cast<uintptr_t>(h)));
    return g_live.erase(h) ? 1 : 0;
}

const WindowOps kFakeOps = {&FakeIsWindow, &FakeDestroyWindow};

class WindowSlot : public ::testing::Test {
protected:
    void SetUp() override {
        g_live = {Fake(1), Fake(2), Fake(3)};
        g_calls.clear();
    }
    VideoDeviceWindowSlot m_slot{&kFakeOps};
};

using Calls = std::vector<std::string>;

TEST_F(WindowSlot, DestroyBeforeAnyRegisterAsksNothing) {
    m_slot.RegisterOrDestroy(false, Fake(1));
    EXPECT_EQ(g_calls, Calls{});
    EXPECT_EQ(g_live.size(), 3u);
}

TEST_F(WindowSlot, RegisterOnlyStores) {
    m_slot.RegisterOrDestroy(true, Fake(1));
    EXPECT_EQ(g_calls, Calls{});
    EXPECT_EQ(m_slot.Registered(), Fake(1));
}

TEST_F(WindowSlot, DestroyAsksFirstAndKeepsTheHandle) {
    m_slot.RegisterOrDestroy(true, Fake(1));
    m_slot.RegisterOrDestroy(true, Fake(2));
    m_slot.RegisterOrDestroy(false, Fake(3));  // the argument is ignored
    EXPECT_EQ(g_calls, (Calls{"is 2", "destroy 2"}));
    EXPECT_EQ(g_live, (std::set<HWND>{Fake(1), Fake(3)}));
    EXPECT_EQ(m_slot.Registered(), Fake(2));
    m_slot.RegisterOrDestroy(false, nullptr);
    EXPECT_EQ(g_calls, (Calls{"is 2", "destroy 2", "is 2"}));
}

TEST_F(WindowSlot, NullRegisteredAfterAWindowDestroysNothing) {
    m_slot.RegisterOrDestroy(true, Fake(1));
    m_slot.RegisterOrDestroy(true, nullptr);
    m_slot.RegisterOrDestroy(false, Fake(1));
    EXPECT_EQ(g_calls, Calls{});
    EXPECT_EQ(g_live.size(), 3u);
}

#if !defined(_WIN32)
TEST(VideoDeviceWindowHook, LinuxHandlesNameNoWindow) {
    // The library knows no window system here: any handle is kept, none is destroyed.
    EXPECT_FALSE(kOsWindowOps.pfnIsWindow(Fake(1)));
    RegOrDestroyVideoDeviceDllWnd(true, Fake(1));
    RegOrDestroyVideoDeviceDllWnd(false, nullptr);
}
#endif

}  // namespace
