// Damaged compiled programs: the loader must refuse them or run them within bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "ClockServices.h"
#include "FuzzFolder.h"
#include "script/SaveData.h"
#include "script/Scenario.h"
#include "script/ScenarioProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Messages a program writes go to "compile.log" in the current folder: the fuzz folder.
    EnterFuzzFolder();
    std::error_code ec;
    std::filesystem::remove(FuzzFolder() + "compile.log", ec);
    static ClockServices* clock = new ClockServices;
    static Scenario* sc = [] {
        auto* s = new Scenario;
        s->SetServices(clock);
        return s;
    }();
    // Saves the program makes are taken in memory: nothing is written.
    static SaveData* save = [] {
        auto* s = new SaveData;
        s->writeHook = [](const std::string&, const uint8_t*, size_t) { return 1; };
        return s;
    }();
    sc->SetSaveData(save);
    KeepScenarioFilesInFuzzFolder(*sc, save);
    if (size > kProgramBufferSize)
        return 0;
    sc->program.SetBufferSize(int32_t(size));
    if (size)
        std::memcpy(sc->program.GetBuffer(), data, size);
    if (!sc->LoadTables())
        return 0;
    (void)sc->image.Disassemble();
    save->ResetCurrent();
    sc->Seek(12);
    // Runs end at each yield, and after a bounded number of steps in a loop that never
    // yields: a few of them reach well into a program.
    for (int i = 0; i < 8; ++i)
        sc->Run(0);
    sc->Seek(12);
    sc->JumpToChosenCase(1);
    for (int i = 0; i < 50; ++i)
        (void)sc->ResolveStringFlag(sc->Text(uint32_t(i)));
    return 0;
}
