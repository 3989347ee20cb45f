#pragma once

// Measured runs of another program, for the benchmarks: its wall time, the moment a
// line it writes first shows a mark, and its peak resident memory. Paths here are host
// paths (UTF-8), not the game's Windows-style ones.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MeasuredRunSpec {
    std::string program;                   // the program file
    std::vector<std::string> arguments;    // after the program's name
    std::string folder;                    // its working folder; "" keeps this process's
    std::vector<std::string> environment;  // "NAME=value", added to (or replacing) ours
    // When set, this variable gives the program the name of a file to write lines into;
    // the lines come back here through a pipe, and the time of the first line holding
    // `mark` is taken.
    std::string lineFileVariable;
    std::string mark;
    // When set, the program's resident memory is read at every line holding it.
    std::string sampleMark;
};

struct MeasuredRun {
    bool started = false;
    int exitCode = -1;          // -1 when it did not end by exiting
    double wallMs = 0;          // from just before the start to its end
    double markMs = -1;         // from the start to the first marked line; -1 when none came
    int64_t peakResidentKb = 0; // the program's peak resident set size
    std::vector<int64_t> residentKbAtSamples;  // at each line holding sampleMark
};

// Runs the program to its end (its standard output and error are discarded).
MeasuredRun RunMeasured(const MeasuredRunSpec& spec);

} // namespace platform
