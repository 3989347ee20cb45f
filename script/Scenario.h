#pragma once
// The script system's single object: the loaded compiled program with its label and
// text tables, the interpreter's position and run loop, the debug line map, and the
// members the compiler shares with the runtime (the source reader, the program
// stream, the line-map stream, the scrambler, the compile log and the alias table).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/MemoryStream.h"
#include "engine/ScriptTextReader.h"
#include "engine/StreamScrambler.h"
#include "engine/TextLog.h"
#include "engine/TextReader.h"
#include "script/AliasEntry.h"
#include "script/LineMapRecord.h"
#include "script/LoadStop.h"
#include "script/ScenarioProgram.h"

class DrawingSurface;
class Presenter;
class SaveData;
class TextTypesetter;
struct TransitionParams;
class ScenarioServices;
struct SaveRecord;

inline constexpr int kScenarioLabelLimit = 1000;
inline constexpr int kScenarioTextLimit = 50000;
// Every record the compiler can write: 3,000,000 bytes of 8-byte records.
inline constexpr int kLineMapLimit = 375000;
inline constexpr int kSourceViewLimit = 50000;
inline constexpr int kGosubLimit = 10;
inline constexpr int kFlagNumberLimit = 800;
inline constexpr int kStageLayerCount = 20;
inline constexpr int kWorkImageCount = 20;
inline constexpr int kEventRecordCount = 20;
inline constexpr int kStageWidth = 800;
inline constexpr int kStageHeight = 600;
inline constexpr uint32_t kStageKeyColour = 0xFF00FF;

// One layer of the stage: its left and top edge and its image name.
struct StageLayer {
    int32_t x = 0;
    int32_t y = 0;
    char name[260] = {};
};

// One event rectangle of the script: a click area and the hot spot it enables.
struct StageEvent {
    int32_t x, y, width, height, hotSpot, value;
};

class Scenario {
public:
    Scenario();
    virtual ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Loading and the tables. A load that returns 0 leaves its reason in `loadStop`.
    int Load(const char* name, int mode);
    LoadStop loadStop = LoadStop::None;
    int LoadTables();
    // Defined by the compiler (ScenarioCompile.cpp): compiles the source held in
    // `reader` into "tovu_sce.dat" and "modebug.bin"; 1 success, 0 failure.
    int Compile();

    // Operand readers at the program position (bounded: past the code they read 0
    // and leave the position at the code's end).
    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    int32_t* GetFlagAddress(uint8_t prefix);
    int32_t ReadValue();

    // Interpreter.
    uint8_t Step(int mode);
    int Run(int mode);
    int Seek(uint32_t offset);
    uint32_t MarkRead(uint32_t serial);
    int Restart();
    void SetReplayMode(uint8_t value) { replay = value; }
    void Release();
    int JumpToChosenCase(int number);
    std::string ResolveStringFlag(const char* text);
    void RefreshFlagWindow();

    // Shared with the compiler and the definition data (defined here, in
    // Scenario.cpp, because the runtime needs them without the compiler).
    int CheckFlagNumber(int index);
    // The index of the record registered, or -1 when the table is full.
    int AddAlias(const char* name, const char* value);
    const char* ResolveAlias(const char* token);
    // Writes one message line to the compile log, opening it with its head first
    // when `compileLogOpened` is 0; withLine appends "(Line:n)".
    void WriteCompileLog(const std::string& message, bool withLine);
    void OpenCompileLog();

    // Text of the table, or "" for an index outside it.
    const char* Text(uint32_t index) const;
    uint32_t Position() const { return pos; }

    // ---- the stage ----
    // Creates the stage surfaces and the text-output typesetter with the presenter
    // (null: no stage, every drawing does nothing); 0 when the typesetter's style
    // could not be fetched.
    int CreateStage(Presenter* presenter);
    void ReleaseStage();
    void ClearStageLayers();
    int LoadBackground(const char* name);
    void ClearBackground();
    void LoadMidLayer(int n, int x, const char* name);
    int LoadMidLayerAuto(int n, const char* name);
    void RedrawStageBase();
    void DrawMidLayer(int n, int x);
    void ApplyColorMode(DrawingSurface* surface, int mode, uint8_t red, uint8_t green, uint8_t blue);
    void GreyStage(int flag);
    int FillColor(uint8_t red, uint8_t green, uint8_t blue, int patternTime, int transition);
    void RecaptureWindowAreas(DrawingSurface* surface);
    DrawingSurface* GetCgSurface(int n);
    void ApplyEventRects();
    void SetMessageFrameStyle(int style);
    // 0 rebuilt; 1 when the background could not be loaded (the stage is then
    // rebuilt on black).
    int RebuildStageFromSave();
    // The automatic left edge of a picture pw wide in layer slot n.
    static int32_t AutoLayerX(int slot, int32_t pw);
    // The top edge of a layer picture of height h, with the blink record's source y
    // when there is one.
    int32_t LayerTop(const char* name, int32_t height);

    Presenter* stagePresenter = nullptr;
    DrawingSurface* stage = nullptr;
    DrawingSurface* shown = nullptr;
    DrawingSurface* background = nullptr;
    char backgroundName[260] = {};
    DrawingSurface* layerSurfaces[kStageLayerCount] = {};
    StageLayer layers[kStageLayerCount];
    DrawingSurface* workImages[kWorkImageCount] = {};
    StageEvent events[kEventRecordCount] = {};
    int32_t eventCount = 0;
    int32_t textRect[4] = {};
    std::unique_ptr<TextTypesetter> typesetter;

    // Bindings (tests bind their own; the game binds g_SaveData and its services).
    void SetServices(ScenarioServices* s);
    void SetSaveData(SaveData* s) { saveData = s; }
    ScenarioServices& Services() { return *services; }
    SaveRecord& Current();

    // ---- members shared with the compiler ----
    ScriptTextReader reader;      // the compiler's source
    MemoryStream program;         // the program image (compiled or unscrambled)
    StreamScrambler scrambler;
    TextLog compileLog;
    int compileLogOpened = 0;
    std::vector<ScenarioLabel> labels;   // at most kScenarioLabelLimit
    std::vector<std::string> texts;      // at most kScenarioTextLimit
    AliasEntry aliases[kAliasCount] = {};
    int aliasCount = 0;
    MemoryStream lineMapStream;   // reads "modebug.bin"; the compiler writes it

    // ---- runtime state ----
    ScenarioProgram image;        // the bounded copy of the loaded program
    int debug = 0;
    int wantedCase = 0;
    int stopSkip = 0;
    uint8_t lastOpcode = 0;
    uint8_t replay = 0;
    std::vector<LineMapRecord> lineMap;   // at most kLineMapLimit
    TextReader sourceViewReader;
    std::vector<std::string> sourceView;  // at most kSourceViewLimit
    int debugDialogIds[26] = {};

    // One decoded operand: its letter, prefix byte (R, V, F, S) and value (index,
    // immediate, text or label); for N the count, the texts following at `at`.
    struct Operand {
        char kind;
        uint8_t prefix;
        uint32_t value;
        uint32_t at;
    };

private:
    int DecodeOperands(uint8_t op, uint32_t start, Operand* out, int& count);
    uint8_t Execute(uint8_t op, int mode, uint32_t at, const Operand* o);
    uint8_t ExecuteStage(uint8_t op, int mode, uint32_t at, const Operand* o, bool& handled);
    uint8_t ExecuteMedia(uint8_t op, int mode, uint32_t at, const Operand* o, bool& handled);
    void TextLine(uint8_t op, int mode, uint32_t at, const Operand* o);
    void VideoStart(uint8_t scene);
    bool SkipMode();
    void StartTransition(DrawingSurface* image, int type, const TransitionParams* params);
    void DrawLayers();
    void TextOutput(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& text);
    std::string OperandText(const Operand& o);
    uint8_t ExecuteFlow(uint8_t op, int mode, uint32_t at, const Operand* o, bool& handled);
    void JumpTo(uint32_t target);
    void Gosub(uint32_t target, uint32_t returnPos);
    void Return();
    int32_t* ArithFlag(uint8_t prefix, uint32_t index);
    int32_t* CheckFlag(uint8_t prefix, uint32_t index);
    int32_t ValueOf(const Operand& o);
    void FlagArith(uint8_t op, const Operand* o);
    void FlagToFlag(uint8_t op, const Operand* o);
    void AfterFlagChange(uint8_t prefix, uint32_t index);
    char* StringFlag(uint32_t index);
    void Select(uint32_t at, const Operand& list);
    void ProgramControl(int32_t a);
    void RefreshSourceView(uint32_t after);
    uint64_t StateFingerprint();
    void GosubBox();

    uint32_t pos = 12;  // program position
    bool restartPending = false;
    ScenarioServices* services = nullptr;
    SaveData* saveData = nullptr;
};

extern Scenario g_Scenario;
