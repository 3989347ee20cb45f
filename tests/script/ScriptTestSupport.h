/*
 * Lets a test write an interpreter program as chained calls and then see what the interpreter
 * asked of its surroundings. ProgramBuilder collects bytes, texts and labels as the calls come,
 * and Build resolves the labels at the end, so a label may be used before it is placed.
 * RecordingServices answers from plain fields that the test sets, and writes the calls it records
 * into log in the order they arrive. InTestFolder and the file helpers keep what a test writes in
 * a folder of its own.
 */
#pragma once
// Program builder and recording services for the interpreter tests.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "script/ScenarioServices.h"

// Assembles a program image by hand: typed operands, a text table and label fix-ups.
class ProgramBuilder {
public:
    // The offset is noted before the byte is added and includes the 12-byte image header, so the
    // first instruction starts at 12.
    ProgramBuilder& Op(uint8_t code) { starts.push_back(uint32_t(code_.size() + 12)); return B(code); }
    ProgramBuilder& B(uint8_t v) { code_.push_back(v); return *this; }
    ProgramBuilder& W(uint16_t v) { B(uint8_t(v)); return B(uint8_t(v >> 8)); }
    // Keeps the low 32 bits, low byte first, so D(-1) and D(0xFFFFFFFF) both give four FF bytes.
    ProgramBuilder& D(int64_t v) { for (int i = 0; i < 4; ++i) B(uint8_t(uint64_t(v) >> (8 * i))); return *this; }
    // The index follows the prefix low byte first: Global(300) gives 3E 2C 01.
    ProgramBuilder& Flag(uint8_t prefix, uint16_t index) { B(prefix); return W(index); }
    ProgramBuilder& Local(uint16_t i) { return Flag(0x3D, i); }
    ProgramBuilder& Global(uint16_t i) { return Flag(0x3E, i); }
    ProgramBuilder& Imm(int64_t v) { B(0x40); return D(v); }
    ProgramBuilder& T(const std::string& text) { return D(TextIndex(text)); }
    // Writes four zero bytes for Build to patch and notes their place in the code. That place
    // leaves out the header, since Build patches before the header goes in front, while a label's
    // offset includes it. After one Op, L("end") and Label("end"), the fix-up is at 1 and the
    // label at 17, so code bytes 1 to 4 become 11 00 00 00 in hex.
    ProgramBuilder& L(const std::string& label) { fixups.push_back({uint32_t(code_.size()), label}); return D(0); }
    ProgramBuilder& Label(const std::string& name) { labels.push_back({name, Here()}); return *this; }
    uint32_t Here() const { return uint32_t(code_.size() + 12); }
    // Equal texts share one index. The index is also the text's place in the table Build writes,
    // so texts must keep its order once an index is in the code.
    uint32_t TextIndex(const std::string& text)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text) return uint32_t(i);
        texts.push_back(text);
        return uint32_t(texts.size() - 1);
    }
    std::vector<uint8_t> Build();

    std::vector<uint32_t> starts;  // instruction offsets, in order
    std::vector<std::string> texts;

private:
    struct LabelDef { std::string name; uint32_t offset; };
    struct Fixup { uint32_t at; std::string label; };
    std::vector<uint8_t> code_;
    std::vector<LabelDef> labels;
    std::vector<Fixup> fixups;
};

// Tests compare these log lines as text and Count matches their beginnings, so a changed word or
// space in a line changes what tests see.
class RecordingServices : public ScenarioServices {
public:
    RecordingServices();
    std::vector<std::string> log;
    // Settings hands out pointers into these vectors, so resizing one while a ScenarioSettings is
    // in use can leave that pointing at freed memory.
    std::vector<int32_t> global, cg, scene;
    std::vector<uint8_t> marks;
    uint8_t skipUnread = 0;
    std::vector<int> rands;  // consumed in order, then 0
    size_t randAt = 0;
    // This clock moves only when something assigns now; NowMs itself does not advance it.
    uint32_t now = 1000;
    int settingsSaves = 0;
    std::vector<int32_t> savedGlobal;  // global flags as of the last settings save
    std::string folder;
    ScenarioLocalTime time{2007, 12, 17, 10, 8};
    int rebuildResult = 1;

    void Add(const std::string& s) { log.push_back(s); }
    int Count(const std::string& prefix) const;

    void ScreenSetMode(int m) override { Add("SetMode " + std::to_string(m)); }
    void ScreenReset() override { Add("Reset"); }
    void ScreenClearSelection() override { Add("ClearSelection"); }
    void GameScreenSetMode(int m) override { Add("GameSetMode " + std::to_string(m)); }
    void GameScreenSetShownEntry(int e) override { Add("SetShownEntry " + std::to_string(e)); }
    void FadeMusic(int s) override { Add("FadeMusic " + std::to_string(s)); }
    void SetScreen(int s) override { Add("SetScreen " + std::to_string(s)); }
    void StopMusic() override { Add("StopMusic"); }
    void PlayMusic(int t, int loop) override { Add("PlayMusic " + std::to_string(t) + " " + std::to_string(loop)); }
    void PlaySE(const char* n, int loop) override { Add(std::string("PlaySE ") + n + " " + std::to_string(loop)); }
    void StopSE() override { Add("StopSE"); }
    void StopLoopSE() override { Add("StopLoopSE"); }
    void MovieAttach() override { Add("MovieAttach"); }
    void PlayMovieRemember(const char* n, const int32_t r[4], int slot) override
    {
        Add(std::string("PlayMovieRemember ") + n + " " + std::to_string(r[2]) + " " + std::to_string(slot));
    }
    std::string ProgramFolder() override { return folder; }
    std::string WindowCaption() override { return "CAPTION"; }
    void InputConsume() override { Add("Consume"); }
    void ForgetWaitIcon() override {}
    // Only v may be null; s and t are appended directly and must be real strings.
    void PushMessage(const char* v, const char* s, const char* t) override
    {
        Add(std::string("PushMessage ") + (v ? v : "(null)") + "|" + s + "|" + t);
    }
    void ClearHistory() override { Add("ClearHistory"); }
    void SelectOpen(const ScenarioRect& a, int n) override
    {
        Add("SelectOpen " + std::to_string(a.left) + "," + std::to_string(a.top) + "," + std::to_string(a.right) + "," +
            std::to_string(a.bottom) + " " + std::to_string(n));
    }
    void SelectSetChoice(int i, const char* t) override { Add("SetChoice " + std::to_string(i) + " " + t); }
    void SelectClose() override { Add("SelectClose"); }
    int CreateStage() override { Add("CreateStage"); return createStageResult; }
    void ClearStageLayers() override { Add("ClearStageLayers"); }
    int createStageResult = 1;
    int RebuildStageFromSave() override { Add("Rebuild"); return rebuildResult; }
    void FlagWindowOnFlagChanged(int p, int i) override { Add("OnFlagChanged " + std::to_string(p) + " " + std::to_string(i)); }
    void FlagWindowRefresh(int l) override { Add("FlagWindowRefresh " + std::to_string(l)); }
    void SetDebugLineText(int id, const char* t) override { Add("Line " + std::to_string(id) + " " + t); }
    ScenarioSettings Settings() override;
    // The copy is complete, so flags changed after a save don't show in savedGlobal. A save is
    // counted but adds no log line.
    void SaveSettings() override { ++settingsSaves; savedGlobal = global; }
    uint32_t NowMs() override { return now; }
    // With rands {7, 3} the calls give 7, 3, 0, 0 and so on.
    int Rand() override { return randAt < rands.size() ? rands[randAt++] : 0; }
    ScenarioLocalTime LocalTime() override { return time; }
    void MessageBox(int owner, const char* t, const char* c) override
    {
        Add("MessageBox " + std::to_string(owner) + " " + t + " | " + c);
    }
};

#include <random>
struct ScenarioOpcode;
void EmitRandom(ProgramBuilder& b, std::mt19937& rng, const ScenarioOpcode& op);

// A fresh folder under the build tree for one test, ending with "/".
std::string TestFolder(const std::string& name);
// A folder made the current folder for this object's life (by default a fresh one for
// the running test): what the runtime writes into the current folder ("compile.log", the
// compiler's output) lands there, never where the tests were started.
class InTestFolder {
public:
    InTestFolder();
    // Uses the folder as it is, neither creating nor clearing it.
    explicit InTestFolder(std::string folder);
    ~InTestFolder();
    // A copy would switch the current folder back a second time when it is destroyed.
    InTestFolder(const InTestFolder&) = delete;
    InTestFolder& operator=(const InTestFolder&) = delete;
    const std::string& folder() const { return folder_; }

private:
    std::string previous_, folder_;
};
std::vector<uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& data);
