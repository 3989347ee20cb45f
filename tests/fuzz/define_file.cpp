// Damaged definition files: the parse must stay inside its tables and end.
#include <cstddef>
#include <cstdint>

#include "FuzzFolder.h"
#include "script/DefineData.h"
#include "script/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scenario* sc = new Scenario;
    static DefineData* def = new DefineData;
    def->SetScenario(sc);
    KeepScenarioFilesInFuzzFolder(*sc, nullptr);
    sc->aliasCount = 0;
    def->ParseImage(data, size);
    def->StartFullAnimeGroup(def->fullGroups[0].name, nullptr);
    def->StartKutiGroup(def->kutiGroups[0].name);
    (void)def->FindCgNameIndex("cg");
    return 0;
}
