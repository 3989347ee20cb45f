// The script compiler against a tokenizer-only pass over the same source, and the
// tokenizer against a plain split of the same bytes with memchr.
#include <benchmark/benchmark.h>

#include <cstring>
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

void BM_CompileStory(benchmark::State& state)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "velm-bench-compile";
    std::filesystem::create_directories(dir);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    BenchEnv env;
    for (auto _ : state) {
        auto sc = std::make_unique<Scenario>();
        Load(sc->reader, Story());
        ScriptCompiler c(*sc, env);
        if (c.Compile() != CompileResult::Ok)
            state.SkipWithError("the story did not compile");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Story().size()));
    std::filesystem::current_path(previous);
}
BENCHMARK(BM_CompileStory)->Unit(benchmark::kMillisecond);

void BM_TokenizeStory(benchmark::State& state)
{
    ScriptTextReader r;
    std::vector<char> token(1001);
    for (auto _ : state) {
        Load(r, Story());
        int n = 0;
        while (r.NextTokenBounded(token.data(), 1000) == 0)
            ++n;
        benchmark::DoNotOptimize(n);
    }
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
