// What the profile's cache relies on of registry change notifications and events, on the sim and
// under Wine alike: a change under a watched key signals its event once, nothing else does, and
// a closed handle ends the watch signalled, and a deleted key shows as a change of the key above.
#include "harness.h"

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/windows.h"

#include <functional>

namespace {

using harness::kScratchKey;
using win::DWORD;
using win::HKEY;
using win::HKEY_CURRENT_USER;

constexpr DWORD kChanges = win::REG_NOTIFY_CHANGE_NAME | win::REG_NOTIFY_CHANGE_LAST_SET;
// Long enough for Wine's server to pass a change on, never waited for when the answer is no.
constexpr DWORD kSignalWaitMs = 2000;

class NotificationContract : public harness::PlatformTest {
public:
    void SetUp() override {
        PlatformTest::SetUp();
        Fresh();
    }
    void TearDown() override {
        Clean();
        PlatformTest::TearDown();
    }

    // The scratch key with "Buttons\3" beneath it, and a new auto-reset event.
    void Fresh() {
        win::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
        ASSERT_EQ(win::RegCreateKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0,
                                       win::KEY_ALL_ACCESS, nullptr, &writer_, nullptr),
                  win::ERROR_SUCCESS);
        HKEY sub = nullptr;
        ASSERT_EQ(win::RegCreateKeyExW(writer_, u"Buttons\\3", 0, nullptr, 0, win::KEY_ALL_ACCESS,
                                       nullptr, &sub, nullptr),
                  win::ERROR_SUCCESS);
        win::RegCloseKey(sub);
        event_ = win::CreateEventW(nullptr, 0, 0, nullptr);
        ASSERT_NE(event_, nullptr);
    }
    void Clean() {
        if (watched_ != nullptr) {
            win::RegCloseKey(watched_);
            watched_ = nullptr;
        }
        if (writer_ != nullptr) {
            win::RegCloseKey(writer_);
            writer_ = nullptr;
        }
        win::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
        if (event_ != nullptr) {
            win::CloseHandle(event_);
            event_ = nullptr;
        }
    }

    // The scratch key's "Buttons" subkey, opened only for notification, watched.
    void Watch(bool subtree) {
        ASSERT_EQ(win::RegOpenKeyExW(writer_, u"Buttons", 0, win::KEY_NOTIFY, &watched_),
                  win::ERROR_SUCCESS);
        ASSERT_EQ(win::RegNotifyChangeKeyValue(watched_, subtree ? 1 : 0, kChanges, event_, 1),
                  win::ERROR_SUCCESS);
    }
    bool Signalled(DWORD waitMs) { return win::WaitForSingleObject(event_, waitMs) == 0; }

    void SetNumber(const char16_t* path, const char16_t* name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(win::RegCreateKeyExW(writer_, path, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                       &key, nullptr),
                  win::ERROR_SUCCESS);
        ASSERT_EQ(win::RegSetValueExW(key, name, 0, win::REG_DWORD,
                                      reinterpret_cast<const win::BYTE*>(&value), 4),
                  win::ERROR_SUCCESS);
        win::RegCloseKey(key);
    }

    HKEY writer_ = nullptr;
    HKEY watched_ = nullptr;
    win::HANDLE event_ = nullptr;
};

TEST_F(NotificationContract, AnAutoResetEventIsSignalledOnceBySetEvent) {
    EXPECT_EQ(win::WaitForSingleObject(event_, 0), win::WAIT_TIMEOUT);
    ASSERT_NE(win::SetEvent(event_), 0);
    EXPECT_EQ(win::WaitForSingleObject(event_, 0), win::WAIT_OBJECT_0);
    EXPECT_EQ(win::WaitForSingleObject(event_, 0), win::WAIT_TIMEOUT) << "the wait reset it";
    ASSERT_NE(win::SetEvent(event_), 0);
    ASSERT_NE(win::ResetEvent(event_), 0);
    EXPECT_EQ(win::WaitForSingleObject(event_, 0), win::WAIT_TIMEOUT);

    win::HANDLE manual = win::CreateEventW(nullptr, 1, 1, nullptr);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(win::WaitForSingleObject(manual, 0), win::WAIT_OBJECT_0);
    EXPECT_EQ(win::WaitForSingleObject(manual, 0), win::WAIT_OBJECT_0) << "manual: stays set";
    win::CloseHandle(manual);
}

TEST_F(NotificationContract, ChangesUnderTheWatchedKeySignal) {
    struct Case {
        const char* name;
        bool subtree;
        std::function<void(NotificationContract&)> change;
        bool signals;
    };
    const Case cases[] = {
        {"a value of the key", false,
         [](NotificationContract& t) { t.SetNumber(u"Buttons", u"DockBtnIndex", 3); }, true},
        {"a value of a subkey, subtree watched", true,
         [](NotificationContract& t) { t.SetNumber(u"Buttons\\3", u"SwitchReportState", 1); },
         true},
        {"a value of a subkey, the key alone watched", false,
         [](NotificationContract& t) { t.SetNumber(u"Buttons\\3", u"SwitchReportState", 1); },
         false},
        {"a new subkey", false,
         [](NotificationContract& t) { t.SetNumber(u"Buttons\\5", u"SwitchState1", 0); }, true},
        {"a value beside the key", true,
         [](NotificationContract& t) { t.SetNumber(u"Other", u"DockBtnIndex", 3); }, false},
        {"the key deleted", false,
         [](NotificationContract& t) {
             ASSERT_EQ(win::RegDeleteTreeW(t.writer_, u"Buttons"), win::ERROR_SUCCESS);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        Fresh();
        Watch(c.subtree);
        EXPECT_FALSE(Signalled(0)) << "before any change";
        c.change(*this);
        EXPECT_EQ(Signalled(c.signals ? kSignalWaitMs : 0), c.signals);
    }
}

TEST_F(NotificationContract, AWatchEndsAtItsFirstChangeAndIsSetUpAgain) {
    Watch(true);
    SetNumber(u"Buttons\\3", u"SwitchReportState", 1);
    ASSERT_TRUE(Signalled(kSignalWaitMs));
    ASSERT_EQ(win::RegNotifyChangeKeyValue(watched_, 1, kChanges, event_, 1), win::ERROR_SUCCESS);
    EXPECT_FALSE(Signalled(0));
    SetNumber(u"Buttons\\3", u"SwitchReportState", 2);
    EXPECT_TRUE(Signalled(kSignalWaitMs));
}

// A key without subkeys that is deleted signals the watch on the key above it. Wine's server
// leaves a watch on the deleted key's own handle silent until the handle is closed (Windows'
// documentation promises nothing for it either), so a watcher must also watch the key above.
TEST_F(NotificationContract, ADeletedLeafSignalsTheKeyAboveNotItsOwnWatch) {
    Watch(false);
    HKEY leaf = nullptr;
    ASSERT_EQ(win::RegOpenKeyExW(writer_, u"Buttons\\3", 0, win::KEY_NOTIFY, &leaf),
              win::ERROR_SUCCESS);
    win::HANDLE leafEvent = win::CreateEventW(nullptr, 0, 0, nullptr);
    ASSERT_NE(leafEvent, nullptr);
    ASSERT_EQ(win::RegNotifyChangeKeyValue(leaf, 1, kChanges, leafEvent, 1), win::ERROR_SUCCESS);

    ASSERT_EQ(win::RegDeleteTreeW(writer_, u"Buttons\\3"), win::ERROR_SUCCESS);
    EXPECT_TRUE(Signalled(kSignalWaitMs)) << "the key above";
    EXPECT_EQ(win::WaitForSingleObject(leafEvent, 0), win::WAIT_TIMEOUT) << "the deleted key";
    EXPECT_NE(win::RegNotifyChangeKeyValue(leaf, 1, kChanges, leafEvent, 1), win::ERROR_SUCCESS)
        << "a deleted key cannot be watched again";
    win::RegCloseKey(leaf);
    EXPECT_EQ(win::WaitForSingleObject(leafEvent, kSignalWaitMs), win::WAIT_OBJECT_0)
        << "closing the handle ends its watch";
    win::CloseHandle(leafEvent);
}

TEST_F(NotificationContract, ANotificationNeedsTheNotifyRight) {
    HKEY readOnly = nullptr;
    ASSERT_EQ(win::RegOpenKeyExW(writer_, u"Buttons", 0, win::KEY_QUERY_VALUE, &readOnly),
              win::ERROR_SUCCESS);
    EXPECT_EQ(win::RegNotifyChangeKeyValue(readOnly, 1, kChanges, event_, 1),
              win::ERROR_ACCESS_DENIED);
    win::RegCloseKey(readOnly);
}

} // namespace

// The message loop's wait: a watch's event and a posted message each end it, the handles are
// looked at first, an event is reset by the wait it ends, and input queued before the call
// counts.
TEST_F(NotificationContract, TheMessageLoopsWaitEndsOnAWatchOrAMessage) {
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = win::DefWindowProcW;
    wc.lpszClassName = u"OrientixContractWait";
    win::RegisterClassExW(&wc); // a class already registered by an earlier test is fine
    win::HWND window = win::CreateWindowExW(0, wc.lpszClassName, u"", win::WS_POPUP, 0, 0, 0, 0,
                                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    win::MSG msg{};
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE) != 0) {
    }
    auto wait = [&](DWORD ms) {
        return win::MsgWaitForMultipleObjectsEx(1, &event_, ms, win::QS_ALLINPUT,
                                                win::MWMO_INPUTAVAILABLE);
    };
    EXPECT_EQ(wait(0), win::WAIT_TIMEOUT) << "nothing yet";

    ASSERT_NE(win::PostMessageW(window, win::WM_APP + 3, 7, 0), 0);
    EXPECT_EQ(wait(kSignalWaitMs), win::WAIT_OBJECT_0 + 1) << "the message";
    EXPECT_EQ(wait(kSignalWaitMs), win::WAIT_OBJECT_0 + 1) << "still queued";
    ASSERT_NE(win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE), 0);
    EXPECT_EQ(msg.message, win::WM_APP + 3);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE), 0);

    Watch(true);
    SetNumber(u"Buttons\\3", u"SwitchReportState", 1);
    ASSERT_NE(win::PostMessageW(window, win::WM_APP + 4, 0, 0), 0);
    EXPECT_EQ(wait(kSignalWaitMs), win::WAIT_OBJECT_0) << "the watch, before the message";
    EXPECT_EQ(win::WaitForSingleObject(event_, 0), win::WAIT_TIMEOUT) << "reset by the wait";
    EXPECT_EQ(wait(kSignalWaitMs), win::WAIT_OBJECT_0 + 1);
    ASSERT_NE(win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE), 0);
    EXPECT_EQ(msg.message, win::WM_APP + 4);

    win::HANDLE closed = win::CreateEventW(nullptr, 0, 0, nullptr);
    win::CloseHandle(closed);
    EXPECT_EQ(win::MsgWaitForMultipleObjectsEx(1, &closed, 0, win::QS_ALLINPUT, 0),
              win::WAIT_FAILED);
    win::DestroyWindow(window);
}
