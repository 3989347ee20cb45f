// Damaged save data: every slot it holds must load and resume without a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzFolder.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SaveData* save = new SaveData;
    static Scenario* sc = [] {
        // A small program: a key wait, a return and the end mark.
        static const uint8_t img[] = {15, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 184, 13, 13, 1, 0, 0};
        Scenario* s = new Scenario;
        s->program.SetBufferSize(int32_t(sizeof img));
        std::memcpy(s->program.GetBuffer(), img, sizeof img);
        s->LoadTables();
        return s;
    }();
    sc->SetSaveData(save);
    save->SetScenario(sc);
    KeepScenarioFilesInFuzzFolder(*sc, save);
    save->loaded = 1;  // the slots in memory stand for the file
    for (int i = 0; i < kSaveSlotCount; ++i)
        save->ResetSlot(i);
    // Inputs shorter than a record fill slot 0, which is marked used, so that every
    // field of a damaged record reaches the load.
    static uint8_t record[sizeof(SaveRecord)];
    if (size < sizeof record) {
        std::memset(record, 0, sizeof record);
        if (size)
            std::memcpy(record, data, size);
        record[0] = 1;
        data = record;
        size = sizeof record;
    }
    if (!save->LoadPlain(data, size))
        return 0;
    for (int i = 0; i < kSaveSlotCount; ++i) {
        if (save->LoadFromSlot(i) < 0)
            continue;
        for (int k = 0; k < 4; ++k)
            sc->Run(0);
        (void)sc->ResolveStringFlag("@s120");
    }
    return 0;
}
