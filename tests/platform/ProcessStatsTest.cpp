#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ProcessStats.h"

namespace {

// A shell run that writes lines into the file its variable names, in its own folder,
// with one variable of ours replaced.
platform::MeasuredRunSpec Shell(const std::string& script) {
    platform::MeasuredRunSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", script};
    spec.folder = "/";
    spec.environment = {"PROBE=given"};
    spec.lineFileVariable = "LINES";
    spec.mark = " present ";
    return spec;
}

TEST(ProcessStats, MarkTimeExitCodeAndPeakMemory) {
    setenv("PROBE", "ours", 1);
    struct Case {
        const char* script;
        int exitCode;
        bool marked;
    } cases[] = {
        // The mark on the second line, after the variable and the folder it was given.
        {"[ \"$PROBE\" = given ] && [ \"$(pwd)\" = / ] || exit 9; echo first > \"$LINES\"; sleep 0.05;"
         " echo 't=0 present 1' >> \"$LINES\"; sleep 0.05; exit 7",
         7, true},
        // A mark split over two writes is still found.
        {"printf 't=0 pre' > \"$LINES\"; sleep 0.02; printf 'sent 1\\n' >> \"$LINES\"", 0, true},
        {"echo nothing > \"$LINES\"", 0, false},
        {"kill -9 $$", -1, false},
    };
    for (const Case& c : cases) {
        const platform::MeasuredRun run = platform::RunMeasured(Shell(c.script));
        EXPECT_TRUE(run.started) << c.script;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(run.markMs >= 0, c.marked) << c.script;
        EXPECT_GT(run.peakResidentKb, 0) << c.script;
        if (c.marked) {
            EXPECT_LE(run.markMs, run.wallMs) << c.script;
        }
    }
    unsetenv("PROBE");
    // The first case's mark came after its first sleep and before the second.
    const platform::MeasuredRun run = platform::RunMeasured(Shell(cases[0].script));
    EXPECT_GE(run.markMs, 45.0);
    EXPECT_GE(run.wallMs - run.markMs, 45.0);
}

// Every line holding the sample mark (a mark split over writes too) reads the program's
// resident memory once; other lines do not.
TEST(ProcessStats, ResidentMemoryIsReadAtEachSampleLine) {
    platform::MeasuredRunSpec spec = Shell("echo 'loop 1' > \"$LINES\"; echo other >> \"$LINES\"; printf 'lo' >> \"$LINES\";"
                                           " sleep 0.02; printf 'op 2\\nloop 3\\n' >> \"$LINES\"; sleep 0.05");
    spec.sampleMark = "loop ";
    const platform::MeasuredRun run = platform::RunMeasured(spec);
    ASSERT_EQ(run.residentKbAtSamples.size(), 3u);
    for (int64_t kb : run.residentKbAtSamples) EXPECT_GT(kb, 0);
}

TEST(ProcessStats, AMissingProgramDoesNotStart) {
    platform::MeasuredRunSpec spec;
    spec.program = "/nonexistent/program";
    const platform::MeasuredRun run = platform::RunMeasured(spec);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.exitCode, -1);
}

} // namespace
