// Pack archives at the size of a voice archive (20,000 entries): opening, name look-up
// and entry reads, against a plain hash look-up and a read from a kept stream. Also the
// unscrambling of a save-file-sized block against memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/PackArchive.h"
#include "engine/StreamScrambler.h"

namespace {

// Sizes the archive, the reference hash map and the index arithmetic alike. EntryName pads to five
// digits, so names keep one length up to 100,000 entries.
constexpr int kEntries = 20000;

std::string EntryName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "VOICE_%05d.eog", i);
    return name;
}

// The function-local static builds the archive on the first call only, and later callers get the
// same path. Callers fetch it before their timing loop, so the build is never measured.
const std::string& ArchivePath() {
    static const std::string path = [] {
        const std::string p = "/tmp/velm_bench_20000.pck";
        PackArchive pack;
        pack.BeginBuild(kEntries);
        MemoryFile data;
        // The reference benchmarks read entries into 256-byte stack buffers, so a larger entry
        // here needs larger buffers there.
        data.SetBufferSize(256);
        data.FillBuffer(0x5A);
        for (int i = 0; i < kEntries; ++i) pack.AddMemoryWithId(EntryName(i).c_str(), &data, uint32_t(i));
        pack.WriteArchive(p.c_str());
        return p;
    }();
    return path;
}

std::vector<std::string> LookupNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i) {
        // 7919 shares no factor with 20000, so the 1024 names are all different and lie far apart:
        // entries 0, 7919, 15838, then 23757 - 20000 = 3757.
        std::string n = EntryName((i * 7919) % kEntries);
        for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));  // found without case
        names.push_back(n);
    }
    return names;
}

void BM_PackOpen20000(benchmark::State& state) {
    const std::string& path = ArchivePath();
    for (auto _ : state) {
        // Constructed inside the loop, so each iteration opens from nothing and also pays for the
        // teardown.
        PackArchive pack;
        benchmark::DoNotOptimize(pack.OpenArchive(path.c_str()));
    }
}
BENCHMARK(BM_PackOpen20000)->Unit(benchmark::kMillisecond);

void BM_PackFindByName20000(benchmark::State& state) {
    PackArchive pack;
    pack.OpenArchive(ArchivePath().c_str());
    const std::vector<std::string> names = LookupNames();
    size_t i = 0;
    // The mask wraps the index at the 1024 names LookupNames returns. It works only for a power of
    // two, so change both together.
    for (auto _ : state) benchmark::DoNotOptimize(pack.FindByName(names[i++ & 1023].c_str()));
}
BENCHMARK(BM_PackFindByName20000);

void BM_ReferenceHashLookup20000(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kEntries; ++i) {
        std::string n = EntryName(i);
        // Keys are lowered just as LookupNames lowers its names. Otherwise the exact-match map
        // would miss on each look-up and time the wrong case.
        for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
        map.emplace(n, i);
    }
    const std::vector<std::string> names = LookupNames();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(map.find(names[i++ & 1023]));
}
BENCHMARK(BM_ReferenceHashLookup20000);

void BM_PackReadByName(benchmark::State& state) {
    PackArchive pack;
    pack.OpenArchive(ArchivePath().c_str());
    const std::vector<std::string> names = LookupNames();
    MemoryFile entry;
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(pack.ReadByNameToFile(names[i++ & 1023].c_str(), &entry));
}
BENCHMARK(BM_PackReadByName);

void BM_ReferenceReadFromKeptStream(benchmark::State& state) {
    PackArchive pack;
    pack.OpenArchive(ArchivePath().c_str());
    // Opened once and kept for the whole run, so the loop pays for a seek and a read but not for
    // an open or a name look-up.
    std::ifstream in(ArchivePath(), std::ios::binary);
    char buffer[256];
    int32_t i = 0;
    for (auto _ : state) {
        const PackEntry* e = pack.GetEntry((i++ * 7919) % kEntries);
        in.seekg(e->offset);
        in.read(buffer, e->size);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_ReferenceReadFromKeptStream);

// Reads by name against reads from a kept stream, side by side: the counter
// x_kept_stream is our time over the stream's (goal <= 2).
void BM_PackReadByNameOverKeptStream(benchmark::State& state) {
    PackArchive pack;
    pack.OpenArchive(ArchivePath().c_str());
    const std::vector<std::string> names = LookupNames();
    std::ifstream in(ArchivePath(), std::ios::binary);
    MemoryFile entry;
    char buffer[256];
    size_t i = 0;
    int32_t k = 0;
    auto ours = [&] { benchmark::DoNotOptimize(pack.ReadByNameToFile(names[i++ & 1023].c_str(), &entry)); };
    auto kept = [&] {
        const PackEntry* e = pack.GetEntry((k++ * 7919) % kEntries);
        in.seekg(e->offset);
        in.read(buffer, e->size);
        benchmark::DoNotOptimize(buffer);
    };
    using Clock = std::chrono::steady_clock;
    // Times 20,000 calls and returns the average in seconds. Both sides go through std::function,
    // so the call overhead is the same in each. Over that many calls the kept-stream side reads
    // each entry exactly once.
    auto perCall = [](const std::function<void()>& f) {
        const auto start = Clock::now();
        for (int n = 0; n < 20000; ++n) f();
        return std::chrono::duration<double>(Clock::now() - start).count() / 20000;
    };
    for (auto _ : state) ours();
    // Runs after the measured loop, so it does not affect the reported time. An average of 3 us
    // against 2 us gives 1.5.
    state.counters["x_kept_stream"] = perCall(ours) / perCall(kept);
}
BENCHMARK(BM_PackReadByNameOverKeptStream);

constexpr int32_t kSaveFile = 2612800;

void BM_UnscrambleSaveFile(benchmark::State& state) {
    MemoryFile plain, block, back;
    plain.SetBufferSize(kSaveFile);
    plain.FillBuffer(1);
    StreamScrambler s;
    // Scrambled once outside the loop, so that DecodeFile has a properly encoded block to work on
    // and only decoding is timed.
    s.EncodeFile(&plain, &block);
    for (auto _ : state) benchmark::DoNotOptimize(s.DecodeFile(&block, &back));
    // The product needs 64 bits: 822 iterations of 2,612,800 bytes already pass the 32-bit signed
    // limit.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSaveFile);
}
BENCHMARK(BM_UnscrambleSaveFile)->Unit(benchmark::kMillisecond);

void BM_ReferenceMemcpySaveFile(benchmark::State& state) {
    // Both vectors are written before timing starts, so first-touch page faults stay out of the
    // copy.
    std::vector<char> a(kSaveFile, 1), b(kSaveFile);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kSaveFile);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSaveFile);
}
BENCHMARK(BM_ReferenceMemcpySaveFile)->Unit(benchmark::kMillisecond);

}  // namespace
