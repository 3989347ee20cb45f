// Interpreter throughput on a local-flag arithmetic loop (a global flag would write
// the settings file on every opcode).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "script/SaveData.h"
#include "script/Scenario.h"

namespace {

void PutD(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// loop: FlagAdd f1 1; FlagCheck f1 < 1000 -> loop; KeyWait; end.
std::vector<uint8_t> LoopProgram()
{
    std::vector<uint8_t> v(12, 0);
    uint32_t loop = uint32_t(v.size());
    v.insert(v.end(), {25, 0x3D, 1, 0});
    PutD(v, 1);
    v.insert(v.end(), {38, 0x3D, 1, 0});
    PutD(v, 1000);
    PutD(v, loop);
    v.push_back(184);
    v.push_back(1);
    uint32_t labelOff = uint32_t(v.size());
    v.push_back(0);
    uint32_t textOff = uint32_t(v.size());
    v.push_back(0);
    std::memcpy(v.data(), &labelOff, 4);
    std::memcpy(v.data() + 4, &textOff, 4);
    return v;
}

void BM_LocalFlagLoop(benchmark::State& state)
{
    Scenario sc;
    SaveData save;
    sc.SetSaveData(&save);
    std::vector<uint8_t> img = LoopProgram();
    sc.program.SetBufferSize(int32_t(img.size()));
    std::memcpy(sc.program.GetBuffer(), img.data(), img.size());
    sc.LoadTables();
    for (auto _ : state) {
        save.Current().localFlags[1] = 0;
        sc.Seek(12);
        sc.Run(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2001);  // opcodes per run
}
BENCHMARK(BM_LocalFlagLoop);

}  // namespace
