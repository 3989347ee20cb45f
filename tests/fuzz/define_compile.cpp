// Any bytes as a definition source: the compile ends, and every file it writes decodes
// and parses again into tables that hold no more than their bounds. Works in the fuzz
// folder, where the compiler writes "tovu_define.dat" and its log.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzFolder.h"
#include "engine/MemoryStream.h"
#include "script/DefineData.h"
#include "script/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    EnterFuzzFolder();
    static Scenario* sc = [] {
        auto* s = new Scenario;
        s->compileLog.SetName((FuzzFolder() + "compile.log").c_str());
        s->compileLogOpened = 1;
        return s;
    }();
    static DefineData* def = new DefineData;
    std::error_code ec;
    std::filesystem::remove(FuzzFolder() + "compile.log", ec);
    std::filesystem::remove(FuzzFolder() + "tovu_define.dat", ec);
    def->SetScenario(sc);
    sc->aliasCount = 0;
    def->reader.SetBufferSize(int32_t(size));
    if (size) std::memcpy(def->reader.GetBuffer(), data, size);
    def->reader.Seek(0);
    def->reader.SetLine(0);
    const int compiled = def->Compile();
    if (sc->aliasCount != 0) __builtin_trap();  // the compile gives its aliases back
    if (!compiled) return 0;
    MemoryStream scrambled, plain;
    if (scrambled.LoadFromFile((FuzzFolder() + "tovu_define.dat").c_str(), 0) != 0 ||
        def->scrambler.DecodeFile(&scrambled, &plain) != 0)
        __builtin_trap();  // a compile that succeeded left a whole file
    def->ParseImage(reinterpret_cast<const uint8_t*>(plain.GetBuffer()), size_t(plain.GetBufferSize()));
    if (def->cgCount > kDefineCgCount || def->mepachiCount > kDefineAnimeCount || def->kutiCount > kDefineAnimeCount ||
        def->fullCount > kDefineAnimeCount)
        __builtin_trap();
    def->StartKutiGroup(def->kutiGroups[0].name);
    (void)def->FindCgNameIndex(def->cgNames[0].c_str());
    return 0;
}
