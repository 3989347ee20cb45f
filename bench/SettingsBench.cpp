// Saving the settings file: scramble 59 KB and replace the file safely, against a plain
// write of the same number of bytes into the same folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/SystemData.h"

namespace {

std::string BenchFolder() {
    const std::filesystem::path f = std::filesystem::temp_directory_path() / "velm_bench_settings";
    std::filesystem::create_directories(f);
    return f.string();
}

void BM_SettingsSave(benchmark::State& state) {
    static SystemData settings;
    const std::string folder = BenchFolder();
    settings.SetFolder(folder.c_str());
    for (auto _ : state) {
        settings.block.globalFlags[1]++;
        benchmark::DoNotOptimize(settings.Save());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof(SystemDataBlock)));
}
BENCHMARK(BM_SettingsSave);

void BM_PlainWriteOfTheSameSize(benchmark::State& state) {
    const std::string path = BenchFolder() + "/plain.bin";
    const std::vector<char> bytes(59192, 'x');
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainWriteOfTheSameSize);

} // namespace
