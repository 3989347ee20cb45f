// The script compiler against a tokenizer-only pass over the same source, and the
// tokenizer against a plain split of the same bytes with memchr.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <functional>
#include <utility>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ScriptTextReader.h"
#include "platform/Sjis.h"
#include "script/Scenario.h"
#include "script/ScriptCompiler.h"
#include "script/compiler/CompileEnv.h"

namespace {

class BenchEnv : public CompileEnv {
public:
    bool ImageExists(const char*) override { return true; }
    bool IsSystemPartsFile(const char*) override { return false; }
    bool ListImageFolder(std::vector<std::string>&) override { return true; }
    void MessageBox(int, const char*, const char*, uint32_t) override {}
    void Progress(int32_t) override {}
};

// About 50,000 lines: text lines with speakers, flags, images, jumps and choices.
const std::string& Story()
{
    static const std::string s = [] {
        std::string out;
        const std::string speaker = platform::Utf8ToSjis("太郎「");
        const std::string close = platform::Utf8ToSjis("」");
        // Within the limits: fewer than 1000 labels, 2000 jumps and 50,000 texts.
        for (int i = 0; i < 50000; ++i) {
            int k = i % 100;
            if (i % 200 == 0)
                out += "$ L" + std::to_string(i) + "\r\n";
            else if (k == 1)
                out += "if f1 == " + std::to_string(i % 7) + "\r\n";
            else if (k == 3)
                out += "endif\r\n";
            else if (k % 10 == 4)
                out += "CgMid 1 200 img" + std::to_string(i % 500) + "\r\n";
            else if (k % 10 == 5)
                out += "FlagAdd f" + std::to_string(i % 700) + " 1\r\n";
            else
                out += "wv" + std::to_string(100000 + i % 5000) + speaker + "line number " + std::to_string(i % 30000) + close + "\r\n";
        }
        return out;
    }();
    return s;
}

void Load(ScriptTextReader& r, const std::string& s)
{
    r.SetBufferSize(int32_t(s.size()));
    std::memcpy(r.GetBuffer(), s.data(), s.size());
    r.Seek(0);
    r.SetLine(0);
}

// The compiler writes its files into the current folder: a folder of the benchmark's own
// while it runs.
class InBenchFolder {
public:
    InBenchFolder() : previous_(std::filesystem::current_path())
    {
        std::filesystem::path dir = std::filesystem::temp_directory_path() / "velm-bench-compile";
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~InBenchFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

struct PerCall {
    double wall;  // seconds
    double cpu;   // processor seconds: without the waits for the disk
};

// Times the part of a call that `part` brackets (set-up and tear-down around it stay out).
struct Stopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    PerCall Elapsed() const
    {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                double(std::clock() - cpu) / CLOCKS_PER_SEC};
    }
};

// Averages per call over about 40 ms of calls.
PerCall SecondsPerCall(const std::function<PerCall()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    PerCall sum{0, 0};
    int64_t calls = 0;
    do {
        PerCall one = f();
        sum.wall += one.wall;
        sum.cpu += one.cpu;
        ++calls;
    } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(40));
    return {sum.wall / double(calls), sum.cpu / double(calls)};
}

// The fastest of rounds of a and b taken by turns: the machine is shared, and what the
// others do only ever adds time.
std::pair<PerCall, PerCall> Fastest(const std::function<PerCall()>& a, const std::function<PerCall()>& b)
{
    a();
    b();
    PerCall fa{1e9, 1e9}, fb{1e9, 1e9};
    for (int round = 0; round < 16; ++round) {
        PerCall x = SecondsPerCall(a), y = SecondsPerCall(b);
        fa = {std::min(fa.wall, x.wall), std::min(fa.cpu, x.cpu)};
        fb = {std::min(fb.wall, y.wall), std::min(fb.cpu, y.cpu)};
    }
    return {fa, fb};
}

int TokenizeOnce(ScriptTextReader& r, std::vector<char>& token)
{
    Load(r, Story());
    int n = 0;
    while (r.NextTokenBounded(token.data(), 1000) == 0)
        ++n;
    return n;
}

// FNV-1a of the image and the line map: the label shows that a faster compiler still
// writes the same bytes.
uint64_t OutputHash(const ScriptCompiler& c)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    };
    mix(c.Image().data(), c.Image().size());
    for (const LineMapRecord& r : c.LineMap())
        mix(&r, sizeof r);
    return h;
}

// The whole compile (files written) of the 50,000-line story, and its ratio to one
// tokenizer-only pass of the same bytes: "x_tokenize" in processor time,
// "x_tokenize_wall" with the waits for the disk (both files are flushed before they
// replace the old ones).
void BM_CompileStory(benchmark::State& state)
{
    InBenchFolder folder;
    BenchEnv env;
    uint64_t hash = 0;
    // The source's load into the reader and the compile; the scenario's making and
    // release are the game's, not the compiler's.
    auto compile = [&] {
        auto sc = std::make_unique<Scenario>();
        ScriptCompiler c(*sc, env);
        Stopwatch w;
        Load(sc->reader, Story());
        if (c.Compile() != CompileResult::Ok)
            state.SkipWithError("the story did not compile");
        PerCall t = w.Elapsed();
        if (!hash)
            hash = OutputHash(c);
        return t;
    };
    ScriptTextReader r;
    std::vector<char> token(1001);
    auto tokenize = [&] {
        Stopwatch w;
        benchmark::DoNotOptimize(TokenizeOnce(r, token));
        return w.Elapsed();
    };
    for (auto _ : state)
        compile();
    const auto [c, t] = Fastest(compile, tokenize);
    state.counters["x_tokenize"] = c.cpu / t.cpu;
    state.counters["x_tokenize_wall"] = c.wall / t.wall;
    state.counters["compile_ms"] = c.cpu * 1000;
    state.counters["tokenize_ms"] = t.cpu * 1000;
    char label[40];
    std::snprintf(label, sizeof label, "output %016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Story().size()));
}
BENCHMARK(BM_CompileStory)->Unit(benchmark::kMillisecond);

void BM_TokenizeStory(benchmark::State& state)
{
    ScriptTextReader r;
    std::vector<char> token(1001);
    for (auto _ : state)
        benchmark::DoNotOptimize(TokenizeOnce(r, token));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Story().size()));
}
BENCHMARK(BM_TokenizeStory)->Unit(benchmark::kMillisecond);

void BM_MemchrSplitStory(benchmark::State& state)
{
    const std::string& s = Story();
    for (auto _ : state) {
        const char* p = s.data();
        const char* end = p + s.size();
        int n = 0;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl)
                break;
            p = nl + 1;
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_MemchrSplitStory)->Unit(benchmark::kMillisecond);

}  // namespace
