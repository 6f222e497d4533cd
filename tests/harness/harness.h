// What every test program shares: a clean platform per test, the debugger output of the
// system under test, and printing of UTF-16 text.
//
// Portable tests (contract, cclib, trace) build on both backends. On sim each test gets a fresh
// simulated machine; under Wine they run against the real API in the build's own prefix, and
// PlatformTest removes the keys the tests write, before and after each test.
#pragma once

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace harness {

// The registry keys that the portable tests write. On Wine they live in the build's own prefix.
inline constexpr const char16_t* kProductKey = u"Software\\Korvane\\Orientix";
inline constexpr const char16_t* kScratchKey = u"Software\\OrientixTests";

std::string Narrow(std::u16string_view text);

// The lines written to the debugger output channel since the capture started, in order.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::u16string> Lines();
    void Clear();

    // The longest text the channel carries: Windows' debug-viewer buffer holds 4096 bytes with
    // the writer's process id in front, so a viewer sees at most 4091 characters of a line.
    static std::size_t Limit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A fresh platform per test: a new simulated machine on sim, a clean test area of the real
// registry under Wine.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registry set-up through the platform's own calls, so it works on both backends.
    static void SetDword(win::HKEY root, const char16_t* path, const char16_t* name,
                         win::DWORD value);
    static void SetRaw(win::HKEY root, const char16_t* path, const char16_t* name, win::DWORD type,
                       const void* data, win::DWORD size);
    static void SetString(win::HKEY root, const char16_t* path, const char16_t* name,
                          std::u16string_view text, win::DWORD type = win::REG_SZ);
    static bool KeyExists(win::HKEY root, const char16_t* path);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace harness
