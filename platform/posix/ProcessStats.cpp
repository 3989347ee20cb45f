/*
 * Runs a program to its end and measures it: wall time, exit code, peak memory, the moment a
 * marked line appears and the memory in use at sample lines. Its standard output and error go to
 * /dev/null; lines come back only through a pipe, whose path the program finds in an environment
 * variable. The pipe is read to its end before the process is reaped, so the pid still belongs to
 * it during the /proc lookups made as lines arrive.
 */
#include "platform/ProcessStats.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <string_view>

extern char** environ;

namespace platform {

namespace {

// The descriptor the program finds its line file on ("/dev/fd/3").
constexpr int kLineFd = 3;

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The resident set of a running process, in kilobytes (-1 when unknown).
int64_t ResidentKb(pid_t pid) {
    // statm counts in pages and its second number is the resident set: with pages of 4096 bytes,
    // 2560 pages give 2560 * 4 = 10240 kB.
    const std::string path = "/proc/" + std::to_string(pid) + "/statm";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    long long size = 0, resident = -1;
    const int got = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return got == 2 ? int64_t(resident) * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Inherited entries come first, without those the added ones name, then the added ones: an
// inherited A=1 gives way to A=2 instead of both reaching the program.
std::vector<std::string> Environment(const MeasuredRunSpec& spec) {
    std::vector<std::string> added = spec.environment;
    if (!spec.lineFileVariable.empty()) added.push_back(spec.lineFileVariable + "=/dev/fd/" + std::to_string(kLineFd));
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& a : added) replaced = replaced || NameOf(a) == NameOf(entry);
        if (!replaced) out.push_back(entry);
    }
    out.insert(out.end(), added.begin(), added.end());
    return out;
}

} // namespace

MeasuredRun RunMeasured(const MeasuredRunSpec& spec) {
    MeasuredRun run;
    int lines[2] = {-1, -1};
    if (!spec.lineFileVariable.empty()) {
        // Close-on-exec keeps both original ends out of the program; only the copy that dup2 makes
        // on kLineFd reaches it.
        if (pipe2(lines, O_CLOEXEC) != 0) return run;
        // dup2 onto itself would leave close-on-exec set: move the write end first.
        if (lines[1] == kLineFd) {
            const int moved = fcntl(lines[1], F_DUPFD_CLOEXEC, kLineFd + 1);
            close(lines[1]);
            lines[1] = moved;
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (lines[1] >= 0) posix_spawn_file_actions_adddup2(&actions, lines[1], kLineFd);
    if (!spec.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.folder.c_str());

    std::vector<std::string> args{spec.program};
    args.insert(args.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<char*> argv;
    // argv and envp hold pointers into these strings, so args and env must stay unchanged until
    // the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = Environment(spec);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, spec.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With our write end still open, the read loop below would never see the end of the pipe.
    if (lines[1] >= 0) close(lines[1]);
    if (spawned != 0) {
        if (lines[0] >= 0) close(lines[0]);
        return run;
    }
    run.started = true;

    if (lines[0] >= 0) {
        // Lines may arrive split over reads: the unfinished tail is kept for the next one.
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(lines[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // Nothing more is wanted, but reading goes on: a full pipe would block the program.
            if (run.markMs >= 0 && spec.sampleMark.empty()) continue;
            pending.append(buffer, size_t(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string_view line(pending.data(), end);
                // Only the first matching line sets the time; an empty mark matches the first
                // complete line.
                if (run.markMs < 0 && line.find(spec.mark) != std::string::npos) run.markMs = MsSince(start);
                if (!spec.sampleMark.empty() && line.find(spec.sampleMark) != std::string::npos)
                    run.residentKbAtSamples.push_back(ResidentKb(pid));
            }
        }
        close(lines[0]);
    }

    int status = 0;
    rusage usage{};
    pid_t waited;
    do
        waited = wait4(pid, &status, 0, &usage);
    while (waited < 0 && errno == EINTR);
    run.wallMs = MsSince(start);
    if (waited == pid) {
        run.peakResidentKb = usage.ru_maxrss;  // kilobytes on Linux
        // A program ended by a signal leaves exitCode at its initial value.
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

} // namespace platform
