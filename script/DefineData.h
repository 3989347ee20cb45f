#pragma once
// The read-only asset tables of the game: CG names, blink, mouth and full-animation
// sprites and their groups, the blink timing, recollection captions, system
// messages, aliases and flow-chart entries. Compiled from "tovu_define.txt" into the
// scrambled "tovu_define.dat" and parsed from it at every start.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/MemoryStream.h"
#include "engine/ScriptTextReader.h"
#include "engine/StreamScrambler.h"
#include "script/AnimeRecord.h"
#include "script/LoadStop.h"

class Scenario;
class Surface;

// The overlay and stage operations the group starters use, and the platform calls.
class DefineDataServices {
public:
    virtual ~DefineDataServices() = default;
    virtual void ResetKuti() {}
    virtual void StartKuti(int layer, const AnimeRecord* record, int x) {}
    virtual void StartKutiInGroup(int index, const char* name, int x, const char* speaker) {}
    virtual void StopFullAnime() {}
    virtual void StartFullAnime(int slot, const char* name, Surface* surface, int x) {}
    // Stage layer l's image name and x, and the stage's background name.
    virtual std::string LayerImageName(int layer) { return std::string(); }
    virtual int LayerX(int layer) { return 0; }
    virtual std::string BackgroundName() { return std::string(); }
    virtual std::string ProgramFolder() { return std::string(); }
    virtual void MessageBox(const char* text, const char* caption) {}
};

struct MepachiTiming {
    int32_t baseDelay;
    int32_t randomRange;
    int32_t frameInterval;
};

struct KutiGroup {
    char name[120];
    int32_t count;
    char members[50][260];
};

struct FullGroup {
    char name[260];
    int32_t count;
    char members[50][260];
};

struct MemoryTextPair {
    char a[400];
    char b[400];
};

struct FlowPosition {
    int32_t x, y, kind, derivedKind;
    uint8_t set;
};

struct FlowText {
    char a[80];
    char b[300];
    char c[81];
};

inline constexpr int kDefineCgCount = 600;
inline constexpr int kDefineAnimeCount = 300;
inline constexpr int kDefineKutiGroups = 20;
inline constexpr int kDefineFullGroups = 500;
inline constexpr int kDefineGroupMembers = 50;
inline constexpr int kDefineCaptions = 100;
inline constexpr int kDefineSystemMessages = 10;
inline constexpr int kDefineSystemMessageSize = 270;
inline constexpr int kDefineFlowEntries = 500;
inline constexpr int kDefineSystemParts = 100;
inline constexpr int kDefineFullSlots = 10;
inline constexpr int kDefineKutiSlots = 20;

// Record tags of "tovu_define.dat".
enum DefineTag : int32_t {
    kDefineTagCgName = 2,
    kDefineTagMepachi = 3,
    kDefineTagMepachiTime = 4,
    kDefineTagDebugCgList = 5,
    kDefineTagKutiAnime = 6,
    kDefineTagKutiGroup = 7,
    kDefineTagFullGroup = 8,
    kDefineTagFullAnime = 9,
    kDefineTagLanguage = 10,
    kDefineTagFlowXY = 11,
    kDefineTagFlowText = 12,
    kDefineTagAlias = 13,
    kDefineTagMemoryText = 14,
    kDefineTagSystemMessage = 15,
};

class DefineData {
public:
    DefineData();
    virtual ~DefineData();
    DefineData(const DefineData&) = delete;
    DefineData& operator=(const DefineData&) = delete;

    // A load that returns 0 leaves its reason in `loadStop`.
    int Load(const char* name, int mode);
    LoadStop loadStop = LoadStop::None;
    // Compiles the source in `reader` into "tovu_define.dat" in the current folder.
    int Compile();
    // Parses the plain image held in `stream`.
    int Parse();
    // Parses a plain image (what Parse reads from the stream).
    int ParseImage(const uint8_t* data, size_t size);

    int FindCgNameIndex(const char* name) const;
    const AnimeRecord* FindMepachiAnime(const char* name) const;
    const AnimeRecord* FindKutiAnime(const char* name) const;
    const AnimeRecord* FindKutiAnimeInGroup(const char* name, const char* group) const;
    const AnimeRecord* FindFullAnime(int key, const char* name) const;
    void StartKutiGroup(const char* speaker);
    void StartFullAnimeGroup(const char* background, Surface* surface);
    int IsSystemPartsFile(const char* name) const;

    void SetServices(DefineDataServices* s);
    void SetScenario(Scenario* s) { scenario = s; }

    ScriptTextReader reader;
    MemoryStream stream;
    StreamScrambler scrambler;

    std::vector<std::string> cgNames;  // 600
    int cgCount = 0;
    std::vector<AnimeRecord> mepachi, kuti, full;  // 300 each
    int mepachiCount = 0, kutiCount = 0, fullCount = 0;
    MepachiTiming timing = {};
    std::vector<KutiGroup> kutiGroups;  // 20
    int currentKutiGroup = 0;
    std::vector<FullGroup> fullGroups;  // 500
    int currentFullGroup = 0;
    std::vector<MemoryTextPair> captions;  // 100
    int captionCount = 0;
    char systemMessages[kDefineSystemMessages][kDefineSystemMessageSize] = {};
    std::vector<FlowPosition> flowPositions;  // 500
    std::vector<FlowText> flowTexts;          // 500
    int32_t language = 0;
    int32_t debugCgList = 0;
    std::vector<std::string> systemParts;  // at most 100, "." and ".." first

private:
    void ClearTables();
    void Warn(const std::string& message);
    Scenario* scenario = nullptr;
    DefineDataServices* services = nullptr;
};

extern DefineData g_DefineData;
