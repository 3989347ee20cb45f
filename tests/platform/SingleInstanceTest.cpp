/*
 * Checks that a caption claimed by one process is found by another, using two real processes. The
 * first test claims a caption through FindWindow, then starts this same program with the caption
 * in an environment variable and a filter for the second test. That test looks for the caption,
 * and its result returns as the exit status. Without the variable the second test skips, so a
 * normal run does nothing there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Window.h"

using namespace platform;

namespace {

// Runs this test program again as a second instance, asking it to look for the caption.
int ChildLooksFor(const std::string& caption)
{
    // The link leads to the running program itself, so the child is the same build wherever it was
    // started from.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "VELM_INSTANCE_CHILD=" + caption + " '" + exe +
                            "' --gtest_filter=SingleInstance.ChildFindsCaption >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

TEST(SingleInstance, ASecondProcessFindsTheFirstOnTheSdlBackend)
{
    // A process that is itself the child must not start more children.
    if (std::getenv("VELM_INSTANCE_CHILD")) GTEST_SKIP();
    ASSERT_TRUE(UseBackend(BackendKind::Sdl));
    // The clock count makes the captions new for each run, so another run's claim cannot be found
    // by mistake.
    const std::string stamp = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string claimed = "velmtest" + stamp + "a";
    const std::string other = "velmtest" + stamp + "b";
    EXPECT_EQ(FindWindow(claimed.c_str()), 0u) << "no one else runs: this process claims it";
    EXPECT_EQ(FindWindow(claimed.c_str()), 0u) << "finding our own claim is no other instance";
    EXPECT_EQ(ChildLooksFor(claimed), 0) << "the second process must find the first";
    EXPECT_NE(ChildLooksFor(other), 0) << "an unclaimed caption is not found";
    UseBackend(BackendKind::Headless);
}

// Only as the child of the test above.
TEST(SingleInstance, ChildFindsCaption)
{
    const char* caption = std::getenv("VELM_INSTANCE_CHILD");
    if (!caption) GTEST_SKIP();
    ASSERT_TRUE(UseBackend(BackendKind::Sdl));
    EXPECT_NE(FindWindow(caption), 0u);
}

} // namespace
