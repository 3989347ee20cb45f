/*
 * Loads a compiled story program and runs it one instruction at a time. Load decodes the file,
 * builds the stage and fills the label and text tables; Run then repeats Step, which decodes
 * operands at pos and hands the opcode to Execute. All of them share pos, the offset of the next
 * instruction, and the current SaveRecord held by SaveData, so a save can tell where to resume.
 * Load has to succeed before Run has a program to play. The compiler's log and alias helpers are
 * at the end.
 */
#include "script/Scenario.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/TextTypesetter.h"
#include "platform/FileSystem.h"
#include "platform/Sjis.h"
#include "script/SaveData.h"
#include "script/ScenarioOpcode.h"
#include "script/ScenarioServices.h"
#include "script/ScenarioTexts.h"
#include "script/ScenarioUtil.h"

namespace {

ScenarioServices g_NoServices;

using scenario_util::CopyField;

// Compares offsets only, so the stable sort keeps records of equal offset in their order and the
// search can use a dummy line of 0.
bool ByOffset(const LineMapRecord& a, const LineMapRecord& b) { return a.offset < b.offset; }

}  // namespace

Scenario::Scenario()
{
    services = &g_NoServices;
    saveData = &g_SaveData;
    // Gives the ids 1211 to 1236, one for each row that RefreshSourceView fills.
    for (int i = 0; i < 26; ++i)
        debugDialogIds[i] = 1211 + i;
}

Scenario::~Scenario()
{
    Release();
}

void Scenario::SetServices(ScenarioServices* s)
{
    // The pointer is never null after this, so the other methods call through it unchecked.
    services = s ? s : &g_NoServices;
}

SaveRecord& Scenario::Current()
{
    return saveData->Current();
}

const char* Scenario::Text(uint32_t index) const
{
    return index < texts.size() ? texts[index].c_str() : "";
}

// Returns 1 only when the program is ready to run. Mode 2 only compiles, so even a clean compile
// returns 0, with AsAsked in loadStop. Mode 3 compiles when the source is there and then loads the
// result; modes 1, 5 and 6 load with the debug view.
int Scenario::Load(const char* name, int mode)
{
    // "compile.log" is the entry's to delete, before the definitions compile into it.
    loadStop = LoadStop::None;
    auto stop = [this](LoadStop why) {
        loadStop = why;
        return 0;
    };
    if (!name || !*name)
        return stop(LoadStop::ProgramMissing);
    std::string folder = services->ProgramFolder();
    std::string source = folder + name + ".txt";
    std::string compiled = folder + name + ".dat";

    if (reader.Load(source.c_str()) == 0) {
        if (mode == 2) {
            if (Compile() != 1)
                return stop(LoadStop::CompileFailed);
            program.FreeBuffer();
            return stop(LoadStop::AsAsked);
        }
        if (mode == 3) {
            if (Compile() != 1)
                return stop(LoadStop::CompileFailed);
            // The buffer is dropped because what plays is decoded afresh from the .dat file below.
            program.FreeBuffer();
        }
    } else if (mode == 2) {
        return stop(LoadStop::SourceMissing);
    }

    MemoryStream file;
    if (file.LoadFromFile(compiled.c_str(), 0) != 0)
        return stop(platform::FileExists(compiled) ? LoadStop::ProgramDamaged : LoadStop::ProgramMissing);
    if (scrambler.DecodeFile(&file, &program) != 0)
        return stop(LoadStop::ProgramDamaged);
    if (!services->CreateStage())
        return stop(LoadStop::NoStage);
    if (!CreateStage(services->StagePresenter()))
        return stop(LoadStop::NoStage);
    if (!LoadTables())
        return stop(LoadStop::ProgramDamaged);
    pos = kProgramCodeStart;

    debug = (mode == 1 || mode == 5 || mode == 6) ? 1 : 0;
    if (debug) {
        lineMap.clear();
        if (lineMapStream.LoadFromFile((folder + "modebug.bin").c_str(), 0) == 0)
            lineMap = ParseLineMap(reinterpret_cast<const uint8_t*>(lineMapStream.GetBuffer()),
                                   size_t(lineMapStream.GetBufferSize()), kLineMapLimit);
        // The compiler writes in offset order; the search below relies on it.
        if (!std::is_sorted(lineMap.begin(), lineMap.end(), ByOffset))
            std::stable_sort(lineMap.begin(), lineMap.end(), ByOffset);
        sourceView.clear();
        sourceViewReader.SetDelimiters("\n");
        if (sourceViewReader.Load(source.c_str()) == 0) {
            // One token can be as long as the whole file, so the buffer has that size plus one
            // byte for the terminator.
            std::vector<char> line(size_t(sourceViewReader.GetBufferSize()) + 1);
            bool boxShown = false;
            while (sourceViewReader.GetBufferPosition() < sourceViewReader.GetBufferSize()) {
                if (sourceViewReader.NextToken(line.data()) != 0)
                    break;
                // The view keeps its first lines; the box tells once that more were dropped.
                if (sourceView.size() < size_t(kSourceViewLimit)) {
                    // The number is taken before the line is added, so index 0 holds the text that
                    // starts with "1 ".
                    sourceView.push_back(std::to_string(sourceView.size() + 1) + " " + line.data());
                    if (sourceView.size() == size_t(kSourceViewLimit) && !boxShown) {
                        services->MessageBox(1, kTextSourceViewLimit, "SYSTEM");
                        boxShown = true;
                    }
                }
            }
        }
    }
    return 1;
}

int Scenario::LoadTables()
{
    if (program.GetBufferSize() <= 0 ||
        !image.Parse(reinterpret_cast<const uint8_t*>(program.GetBuffer()), size_t(program.GetBufferSize()))) {
        labels.clear();
        texts.clear();
        return 0;
    }
    labels = image.labels;
    texts = image.texts;
    return 1;
}

// At the code's end this gives 0 and leaves pos alone, so a word cut after its byte 0x34 reads as
// 0x0034 and no read enters the tables.
uint8_t Scenario::ReadByte()
{
    if (pos >= image.CodeEnd())
        return 0;
    return image.Data()[pos++];
}

uint16_t Scenario::ReadWord()
{
    // The low byte is read in its own statement because C++ does not fix the order of two calls
    // inside one expression; ReadDword does the same with its words.
    uint16_t lo = ReadByte();
    return uint16_t(lo | ReadByte() << 8);
}

uint32_t Scenario::ReadDword()
{
    uint32_t lo = ReadWord();
    return lo | uint32_t(ReadWord()) << 16;
}

// Another prefix gives null before any index is read, so pos does not move.
int32_t* Scenario::GetFlagAddress(uint8_t prefix)
{
    if (prefix != kPrefixLocal && prefix != kPrefixGlobal)
        return nullptr;
    return ArithFlag(prefix, ReadWord());
}

// Takes three bytes for a flag (prefix and index) or five for a constant (prefix and value). A
// flag without an address reads as 0.
int32_t Scenario::ReadValue()
{
    uint8_t prefix = ReadByte();
    if (prefix == kPrefixLocal || prefix == kPrefixGlobal) {
        int32_t* f = GetFlagAddress(prefix);
        return f ? *f : 0;
    }
    return int32_t(ReadDword());
}

int Scenario::Seek(uint32_t offset)
{
    // Clamps only at the end, so unlike JumpTo it accepts an offset inside the header; the caller
    // must pass a sensible one.
    pos = offset < image.CodeEnd() ? offset : image.CodeEnd();
    return 1;
}

void Scenario::JumpTo(uint32_t target)
{
    // A target outside the code ends the run rather than running the header or tables.
    pos = (target >= kProgramCodeStart && target < image.CodeEnd()) ? target : image.CodeEnd();
}

// Hands the serial back unchanged; the effect is on bit 0 of its read mark and on stopSkip. With
// skipUnreadText at 0, a first visit sets stopSkip to 1 and marks the text, and a second visit
// sets it to 0.
uint32_t Scenario::MarkRead(uint32_t serial)
{
    if (serial >= 50000)
        return serial;
    ScenarioSettings s = services->Settings();
    if (!s.readMarks)
        return serial;
    if (s.readMarks[serial] & 1) {
        stopSkip = 0;
    } else {
        stopSkip = s.skipUnreadText == 0 ? 1 : 0;
        s.readMarks[serial] |= 1;
    }
    return serial;
}

int Scenario::Restart()
{
    services->ClearStageLayers();
    ClearStageLayers();
    static const int32_t kDefaultX[10] = {200, 400, 600, 200, 400, 200, 400, 600, 200, 400};
    // Positions are set after both clears, so these defaults stand whatever the clears do.
    for (int i = 0; i < 10; ++i) {
        layers[i].x = kDefaultX[i];
        layers[i].y = 300;
    }
    Seek(kProgramCodeStart);
    return 1;
}

void Scenario::Release()
{
    labels.clear();
    texts.clear();
    sourceView.clear();
    lineMap.clear();
    image.Clear();
    pos = kProgramCodeStart;
    ReleaseStage();
}

// Moves pos past the operands only on success. An unknown opcode counts as having none, so pos
// lands on the byte after it; a cut operand returns 0 with pos untouched.
int Scenario::DecodeOperands(uint8_t op, uint32_t start, Operand* out, int& count)
{
    count = 0;
    const ScenarioOpcode* info = FindScenarioOpcode(op);
    uint32_t at = start;
    if (!info) {
        pos = start;
        return 1;
    }
    const uint8_t* d = image.Data();
    const size_t end = image.CodeEnd();
    for (const char* k = info->operands; *k; ++k) {
        size_t n = ScenarioOperandLength(*k, d, end, at);
        if (n == 0)
            return 0;
        Operand o{*k, 0, 0, at};
        const uint8_t* q = d + at;
        auto le = [](const uint8_t* p, size_t w) {
            uint32_t v = 0;
            for (size_t i = 0; i < w; ++i)
                v |= uint32_t(p[i]) << (8 * i);
            return v;
        };
        switch (*k) {
        case 'b': case 'N': o.value = q[0]; o.at = at + 1; break;
        case 'w': case 'X': o.value = le(q, 2); break;
        case 'R': case 'V': case 'F': case 'S':
            o.prefix = q[0];
            // The value is whatever follows the prefix byte: with n of 3, the bytes 0x2C 0x01 give
            // 300.
            o.value = le(q + 1, n - 1);
            break;
        default: o.value = le(q, 4); break;
        }
        out[count++] = o;
        at += uint32_t(n);
    }
    pos = at;
    return 1;
}

// The map stores the offset just after a mapped byte, which is why Step passes at + 1. Without an
// exact match the rows stay as they are.
void Scenario::RefreshSourceView(uint32_t after)
{
    auto it = std::lower_bound(lineMap.begin(), lineMap.end(), LineMapRecord{after, 0}, ByOffset);
    if (it == lineMap.end() || it->offset != after)
        return;
    int64_t line = int32_t(it->line);
    for (int j = 0; j < 26; ++j) {
        int64_t k = line - 11 + j;
        if (k < 0 || k >= kSourceViewLimit)
            continue;
        const char* text = size_t(k) < sourceView.size() && !sourceView[k].empty() ? sourceView[k].c_str() : " ";
        services->SetDebugLineText(debugDialogIds[j], text);
    }
}

uint8_t Scenario::Step(int mode)
{
    SaveRecord& rec = Current();
    rec.trainer = 0;
    uint32_t at = pos;
    // Recorded before the instruction runs, because LoadFromSlot compares it with resumePos to
    // choose its result.
    rec.currentOpcodePos = at;
    services->ForgetWaitIcon();
    // The end mark and the end of the code end the run; the tables are never run.
    if (at >= image.CodeEnd() || image.Data()[at] == 1) {
        // pos stays where it is, so a further Step ends again.
        lastOpcode = 1;
        return 1;
    }
    uint8_t op = image.Data()[at];
    if (debug)
        RefreshSourceView(at + 1);
    // Room for 16 operands, so no entry of the opcode table may list more.
    Operand o[16];
    int count = 0;
    if (!DecodeOperands(op, at + 1, o, count)) {
        // An instruction cut off by the code's end.
        pos = image.CodeEnd();
        lastOpcode = 1;
        return 1;
    }
    // pos is already past the operands here, so a jump made by the instruction stands and others
    // simply fall through.
    uint8_t result = Execute(op, mode, at, o);
    // These results go to Run as they are and leave lastOpcode alone; otherwise the opcode itself
    // is returned.
    if (op == 181 || result == 202 || result == 180)
        return result;
    lastOpcode = op;
    return op;
}

// The three groups are asked in turn until one sets handled; the result of a group that did not is
// dropped.
uint8_t Scenario::Execute(uint8_t op, int mode, uint32_t at, const Operand* o)
{
    bool handled = false;
    uint8_t r = ExecuteMedia(op, mode, at, o, handled);
    if (!handled)
        r = ExecuteStage(op, mode, at, o, handled);
    if (!handled)
        r = ExecuteFlow(op, mode, at, o, handled);
    // Opcodes no one handles only pass over their operands.
    return handled ? r : op;
}

uint64_t Scenario::StateFingerprint()
{
    // FNV-1a over everything a script between two restarts can change.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    const SaveRecord& r = Current();
    // The whole record is hashed, currentOpcodePos included, so restarts asked for at different
    // instructions count as different states.
    mix(&r, sizeof r);
    ScenarioSettings s = services->Settings();
    if (s.globalFlags)
        mix(s.globalFlags, sizeof(int32_t) * kFlagNumberLimit);
    if (s.cgSeenFlags)
        mix(s.cgSeenFlags, sizeof(int32_t) * 600);
    if (s.sceneFlags)
        mix(s.sceneFlags, sizeof(int32_t) * 100);
    return h;
}

int Scenario::Run(int mode)
{
    // Restarts before anything yields go on while each one finds the game in a state
    // it was not in at an earlier restart of this run; a state seen again would come
    // round for ever, and so would a counter, which the limit cuts off.
    constexpr int kRestartLimit = 1000;
    // A program that never yields (a loop without a wait, or a damaged file) would hold
    // the frame for ever: after this many steps the run ends and the next one goes on.
    constexpr int kStepsPerRun = 50000;
    int restarts = 0;
    std::unordered_set<uint64_t> seen;
    for (int steps = 0; steps < kStepsPerRun; ++steps) {
        uint8_t r = Step(mode);
        if (r == 1)
            break;
        if (restartPending) {
            restartPending = false;
            // A script that restarts without changing anything passes here once, as its state is
            // new, and is stopped at the second restart.
            if (++restarts > kRestartLimit || !seen.insert(StateFingerprint()).second)
                break;
            continue;
        }
        // Since Step mostly returns the opcode, opcode 100 and those from 180 up end the run by
        // themselves.
        if (r == 100 || r >= 180)
            break;
    }
    return 1;
}

int Scenario::CheckFlagNumber(int index)
{
    // Only the low 16 bits count: 65541 is checked and reported as 5, and -1 as 65535.
    unsigned n = unsigned(index) & 0xFFFF;
    if (n < unsigned(kFlagNumberLimit))
        return 1;
    WriteCompileLog(std::string(kTextFlagNumberHead) + std::to_string(n) + kTextFlagNumberTail, true);
    return 0;
}

void Scenario::OpenCompileLog()
{
    compileLog.SetName("compile.log");
    compileLog.WriteBlankLines(1);
    compileLog.WriteLine(kTextCompileLogHead, 1);
    compileLog.WriteBlankLines(2);
}

void Scenario::WriteCompileLog(const std::string& message, bool withLine)
{
    std::string line = message;
    if (withLine)
        line += "(Line:" + std::to_string(reader.GetLine() + 1) + ")";
    // The log is opened by its first message, so a compile that reports nothing does not open it
    // here.
    if (!compileLogOpened) {
        OpenCompileLog();
        compileLogOpened = 1;
    }
    compileLog.WriteLine(line.c_str(), 1);
}

// Returns the new entry's index, or -1 when the table is full. Duplicate names are accepted, but
// ResolveAlias finds the earliest.
int Scenario::AddAlias(const char* name, const char* value)
{
    if (aliasCount >= kAliasCount)
        return -1;
    AliasEntry& e = aliases[aliasCount];
    CopyField(e.name, sizeof e.name, name ? name : "");
    CopyField(e.value, sizeof e.value, value ? value : "");
    return aliasCount++;
}

// Ignores case and looks up once, so a value that is itself an alias is not resolved further. The
// result points into the alias table or is the token itself, so it lasts no longer than they do.
const char* Scenario::ResolveAlias(const char* token)
{
    for (int i = 0; i < aliasCount; ++i)
        if (platform::CompareNoCase(aliases[i].name, token) == 0)
            return aliases[i].value;
    return token;
}
