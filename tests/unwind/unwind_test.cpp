// A DLL linked like the plugin still catches what is thrown inside the C++ runtime: each case
// throws from a different part of it (or through a function object) and must come back caught,
// with the runtime's own message. A lost unwind entry ends this process at the throw instead.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using Probe = const char* (*)(int);

struct ProbeCase {
    int which;
    const char* caught;
};

const ProbeCase kCases[] = {
    {0, "nothing thrown"},
    {1, "length_error: basic_string::_M_create"},
    {2, "out_of_range: basic_string::substr: __pos (which is 4) > this->size() (which is 3)"},
    {3, "length_error: basic_string::_M_replace_aux"},
    {4, "exception: from a function object"},
};

TEST(UnwindThroughTheRuntime, EveryThrowIsCaughtInsideTheDll) {
    const HMODULE dll = LoadLibraryA(CHROMYX_UNWIND_PROBE_DLL);
    ASSERT_NE(dll, nullptr) << CHROMYX_UNWIND_PROBE_DLL;
    const auto probe = reinterpret_cast<Probe>(
        reinterpret_cast<void*>(GetProcAddress(dll, "chromyx_unwind_probe")));
    ASSERT_NE(probe, nullptr);
    for (const ProbeCase& c : kCases) {
        EXPECT_EQ(std::string(probe(c.which)), c.caught) << "case " << c.which;
    }
    FreeLibrary(dll);
}

}  // namespace
