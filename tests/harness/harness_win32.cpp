// The Wine side of the harness: a clean test area of the registry, and a debug-viewer monitor
// (the DBWIN_BUFFER protocol) inside the test process that collects the system's trace lines.
#include "harness.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace harness {

namespace {

// The results are ignored because a missing key is the normal case. Each call deletes the key with
// its whole subtree, so nested keys need no listing.
void WipeTestKeys() {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Korvane");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Korvane");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OrientixTests");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\OrientixTests");
}

// The hex escape ends at the "o", which is no hex digit, so the text starts with the single byte
// 1. That keeps it apart from ordinary trace lines, since Run drops whatever equals it.
constexpr char kSentinel[] = "\x01orientix-harness-sentinel";

} // namespace

// Empty because the state under test is the real registry; impl_ stays null on this side.
struct PlatformTest::Impl {};

void PlatformTest::SetUp() {
    WipeTestKeys();
}

void PlatformTest::TearDown() {
    WipeTestKeys();
}

// One monitor for the whole test process: two readers of the same named buffer would steal
// each other's lines.
class Monitor {
public:
    static Monitor& Instance() {
        static Monitor monitor;
        return monitor;
    }

    // Everything written before this call has been collected when it returns.
    std::vector<std::u16string> Drain() {
        // Without a reader nobody would answer the sentinel, so the wait below would run its full
        // ten seconds.
        if (!running_) {
            return {};
        }
        unsigned before = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Read before the sentinel is sent: read afterwards, the count could already include
            // it and the wait would never be satisfied. The lock is let go before
            // OutputDebugStringA, because Run needs it to finish a line before it offers the
            // buffer again.
            before = sentinels_;
        }
        OutputDebugStringA(kSentinel);
        std::unique_lock<std::mutex> guard(lock_);
        // Writers pass through the one buffer in turn, so once this sentinel is counted the
        // earlier lines of this thread are in lines_. The wait releases the lock meanwhile, and
        // comparing counts also copes with a notification sent before the wait began.
        if (!seen_.wait_for(guard, std::chrono::seconds(10), [&] { return sentinels_ > before; })) {
            ADD_FAILURE() << "the debug-viewer monitor did not receive its sentinel";
        }
        // A copy of everything since the monitor started. Nothing is ever removed from lines_,
        // which keeps the start indices held by the captures valid.
        return lines_;
    }

private:
    Monitor() {
        if (bufferReady_ == nullptr || dataReady_ == nullptr || view_ == nullptr) {
            ADD_FAILURE() << "cannot set up the debug-viewer buffer (error " << GetLastError()
                          << ")";
            return;
        }
        // Started in the constructor's body, when the handles, lock and lists that Run uses are
        // already initialised.
        std::thread([this] { Run(); }).detach(); // lives as long as the test process
        running_ = true;
    }

    void Run() {
        const DWORD self = GetCurrentProcessId();
        for (;;) {
            // Tells one writer that the buffer is free. It comes only at the top of the loop,
            // after the previous text was copied out, or a new writer could overwrite a line still
            // being read.
            SetEvent(bufferReady_);
            WaitForSingleObject(dataReady_, INFINITE);
            // Held to the end of this round, including the continue paths, and released before the
            // next wait.
            std::lock_guard<std::mutex> guard(lock_);
            DWORD pid = 0;
            memcpy(&pid, view_, sizeof(pid));
            // The buffer is shared by the whole session, so lines of other processes arrive here
            // too.
            if (pid != self) {
                continue;
            }
            const char* text = view_ + sizeof(DWORD);
            // Bounded by the 4092 bytes behind the process id, in case the text has no terminator.
            std::size_t n = strnlen(text, 4096 - sizeof(DWORD));
            if (std::string_view(text, n) == kSentinel) {
                ++sentinels_;
                seen_.notify_all();
                continue;
            }
            std::u16string line;
            for (std::size_t i = 0; i < n; ++i) {
                // Through unsigned char, so byte 0xE9 becomes U+00E9 and not the sign-extended
                // 0xFFE9.
                line.push_back(static_cast<unsigned char>(text[i]));
            }
            lines_.push_back(std::move(line));
        }
    }

    // Both events reset themselves after releasing one waiter, so each signal stands for one turn
    // with the buffer.
    HANDLE bufferReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    HANDLE dataReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    HANDLE mapping_ =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
    // Uses mapping_, so it must stay declared after it: members are initialised in declaration
    // order.
    const char* view_ =
        static_cast<const char*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 4096));
    std::mutex lock_;
    std::condition_variable seen_;
    std::vector<std::u16string> lines_;
    unsigned sentinels_ = 0;
    bool running_ = false;
};

struct DebugCapture::Impl {
    // Draining first puts the lines already on their way before the start index.
    std::size_t start = Monitor::Instance().Drain().size();
};

DebugCapture::DebugCapture() : impl_(std::make_unique<Impl>()) {}
DebugCapture::~DebugCapture() = default;

std::vector<std::u16string> DebugCapture::Lines() {
    auto all = Monitor::Instance().Drain();
    return std::vector<std::u16string>(all.begin() + static_cast<std::ptrdiff_t>(impl_->start),
                                       all.end());
}

void DebugCapture::Clear() {
    impl_->start = Monitor::Instance().Drain().size();
}

std::size_t DebugCapture::Limit() {
    // One byte of the space behind the process id goes to the terminating null.
    return 4096 - sizeof(DWORD) - 1;
}

} // namespace harness
