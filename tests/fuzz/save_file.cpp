// Damaged save data: every slot it holds must load and resume without a fault.
//
// The program is the demo story the seed saves were made with (corpus/save_file: records
// the game saved at points along the story), so a resume lands on real instructions. An
// input of one record's size or less is slot 0 (marked used); a longer one is the plain
// file, slot after slot. The mutator changes one field of a record at a time, with values
// at the edges of what the loader and the program check (positions around the program's
// end, counts around their tables' sizes, names without their NUL), so that mutations
// reach past the first check instead of breaking the record everywhere at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "ClockServices.h"
#include "DemoStoryProgram.h"
#include "FuzzFolder.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

enum class Kind { Byte, Word, Position, Text };

struct Field {
    size_t offset;
    size_t size;   // of one element
    size_t count;  // elements
    Kind kind;
};

constexpr size_t kElements(size_t whole, size_t one) { return whole / one; }

const Field kFields[] = {
    {offsetof(SaveRecord, used), 1, 1, Kind::Byte},
    {offsetof(SaveRecord, title), sizeof(SaveRecord::title), 1, Kind::Text},
    {offsetof(SaveRecord, memo), sizeof(SaveRecord::memo), 1, Kind::Text},
    {offsetof(SaveRecord, comment), sizeof(SaveRecord::comment), 1, Kind::Text},
    {offsetof(SaveRecord, currentOpcodePos), 4, 1, Kind::Position},
    {offsetof(SaveRecord, resumePos), 4, 1, Kind::Position},
    {offsetof(SaveRecord, musicTrack), 1, 1, Kind::Byte},
    {offsetof(SaveRecord, gosubDepth), 1, 1, Kind::Byte},
    {offsetof(SaveRecord, gosubStack), 4, 10, Kind::Position},
    {offsetof(SaveRecord, trainer), 1, 1, Kind::Byte},
    {offsetof(SaveRecord, backgroundName), sizeof(SaveRecord::backgroundName), 1, Kind::Text},
    {offsetof(SaveRecord, backgroundIsColour), 1, 1, Kind::Byte},
    {offsetof(SaveRecord, layerKinds), 1, 20, Kind::Byte},
    {offsetof(SaveRecord, layerX), 4, 20, Kind::Word},
    {offsetof(SaveRecord, layerY), 4, 20, Kind::Word},
    {offsetof(SaveRecord, layerNames), 20, 20, Kind::Text},
    {offsetof(SaveRecord, envType), 4, 1, Kind::Word},
    {offsetof(SaveRecord, loopSoundName), sizeof(SaveRecord::loopSoundName), 1, Kind::Text},
    {offsetof(SaveRecord, workImageNames), 260, 20, Kind::Text},
    {offsetof(SaveRecord, movieName), sizeof(SaveRecord::movieName), 1, Kind::Text},
    {offsetof(SaveRecord, movieRect), 4, 4, Kind::Word},
    {offsetof(SaveRecord, colourMode), 4, 1, Kind::Word},
    {offsetof(SaveRecord, colourRgb), 1, 3, Kind::Byte},
    {offsetof(SaveRecord, localFlags), 4, kElements(sizeof(LocalFlags), 4), Kind::Word},
    {offsetof(SaveRecord, stringFlags), kStringFlagSize, kStringFlagCount, Kind::Text},
    {offsetof(SaveRecord, fullAnimeSwitch), 4, 1, Kind::Word},
    {offsetof(SaveRecord, changeList.indexes), 4, kFlagChangeListSize, Kind::Word},
    {offsetof(SaveRecord, changeList.count), 4, 1, Kind::Word},
};

constexpr uint8_t kBytes[] = {0, 1, 2, 3, 9, 10, 11, 19, 20, 21, 89, 90, 99, 100, 127, 128, 254, 255};
constexpr int32_t kWords[] = {0,   1,    -1,   2,    99,     100,    101,     120,        121,       599,
                              600, 601,  799,  800,  801,    999,    1000,    32767,      -32768,    65535,
                              65536, 800 * 600, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
const char* const kNames[] = {"bg_yard", "bg_class", "bg_river", "bg_night", "ch_mina", "ch_sora", "ev_sunset",
                              "se_bell", "se_door",  "dusk.mpg", "wmin0001", "start",   "@s120",   "@s0",
                              "\x83\x5C", "..\\..\\x", "a\\b",    "con",      ""};

uint32_t Next(uint32_t* seed) {
    *seed = *seed * 1103515245u + 12345u;
    return *seed >> 8;
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void MutateField(uint8_t* record, uint32_t* seed) {
    const Field& f = kFields[Next(seed) % std::size(kFields)];
    uint8_t* at = record + f.offset + f.size * (Next(seed) % f.count);
    const uint32_t pick = Next(seed);
    switch (f.kind) {
    case Kind::Byte: *at = pick % 4 ? kBytes[pick / 4 % std::size(kBytes)] : uint8_t(pick >> 4); break;
    case Kind::Word: Put32(at, pick % 4 ? uint32_t(kWords[pick / 4 % std::size(kWords)]) : Next(seed)); break;
    case Kind::Position: {
        // Around the program's start and end, on it, or anywhere.
        const uint32_t end = uint32_t(sizeof kDemoStoryProgram);
        const uint32_t edges[] = {0, 11, 12, 13, end - 2, end - 1, end, end + 1, UINT32_MAX};
        uint32_t v = Next(seed);
        if (pick % 3 == 0) v = edges[pick / 3 % std::size(edges)];
        else if (pick % 3 == 1) v = 12 + v % (end - 12);
        Put32(at, v);
        break;
    }
    case Kind::Text:
        if (pick % 3 == 0) {
            const char* name = kNames[pick / 3 % std::size(kNames)];
            std::memset(at, 0, f.size);
            std::memcpy(at, name, std::min(std::strlen(name), f.size));
        } else if (pick % 3 == 1) {
            std::memset(at, 'A' + pick % 26, f.size);  // no NUL anywhere
        } else {
            std::memset(at, 0, f.size);
            for (size_t i = 0, n = pick / 3 % (f.size + 1); i < n; ++i) at[i] = uint8_t(Next(seed));
        }
        break;
    }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    uint32_t s = seed;
    if (maxSize < sizeof(SaveRecord) || Next(&s) % 5 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    // Whole records: a shorter input becomes slot 0 with the rest zero.
    if (size < sizeof(SaveRecord)) {
        std::memset(data + size, 0, sizeof(SaveRecord) - size);
        size = sizeof(SaveRecord);
    }
    const size_t records = size / sizeof(SaveRecord);
    for (uint32_t n = 1 + Next(&s) % 4; n > 0; --n)
        MutateField(data + sizeof(SaveRecord) * (Next(&s) % records), &s);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ClockServices* clock = new ClockServices;
    // Saves the program makes are taken in memory: nothing is scrambled or written.
    static SaveData* save = [] {
        auto* s = new SaveData;
        s->writeHook = [](const std::string&, const uint8_t*, size_t) { return 1; };
        return s;
    }();
    static Scenario* sc = [] {
        Scenario* s = new Scenario;
        s->SetServices(clock);
        s->program.SetBufferSize(int32_t(sizeof kDemoStoryProgram));
        std::memcpy(s->program.GetBuffer(), kDemoStoryProgram, sizeof kDemoStoryProgram);
        s->LoadTables();
        return s;
    }();
    save->SetServices(clock);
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
