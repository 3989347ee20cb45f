// Control flow, flags, strings, choices and program control of the interpreter.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/SaveData.h"
#include "script/Scenario.h"
#include "script/ScenarioOpcode.h"
#include "script/ScenarioServices.h"
#include "script/ScenarioTexts.h"
#include "script/ScenarioUtil.h"

namespace {

using scenario_util::CopyField;

int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// Flag arithmetic on 32-bit two's complement. A divisor of 0 leaves the flag as it
// is; the lowest value divided by -1 gives itself with remainder 0.
int32_t Arith(int kind, int32_t a, int32_t b, bool& write)
{
    write = true;
    switch (kind) {
    case 0: return Wrap(int64_t(a) + b);
    case 1: return Wrap(int64_t(a) - b);
    case 2: return Wrap(int64_t(a) * b);
    case 3:
        if (b == 0) { write = false; return a; }
        return Wrap(int64_t(a) / b);
    case 4:
        if (b == 0) { write = false; return a; }
        return int32_t(int64_t(a) % b);
    default: return b;
    }
}

bool Compare(int rel, int32_t a, int32_t b)
{
    switch (rel) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a < b;
    case 3: return a > b;
    case 4: return a <= b;
    default: return a >= b;
    }
}

}  // namespace

int32_t Scenario::ValueOf(const Operand& o)
{
    if (o.kind == 'd')
        return int32_t(o.value);
    bool isFlag = o.kind == 'V' ? (o.prefix == kPrefixLocal || o.prefix == kPrefixGlobal)
                                : o.prefix != kPrefixImmediate;
    if (!isFlag)
        return int32_t(o.value);
    int32_t* f = ArithFlag(o.prefix, o.value);
    return f ? *f : 0;
}

// Global for ">", local for every other prefix; nothing outside the 800 flags.
int32_t* Scenario::ArithFlag(uint8_t prefix, uint32_t index)
{
    if (index >= uint32_t(kFlagNumberLimit))
        return nullptr;
    if (prefix == kPrefixGlobal) {
        int32_t* g = services->Settings().globalFlags;
        return g ? g + index : nullptr;
    }
    return Current().localFlags + index;
}

// FlagCheck's own mapping: CG-seen for "A" and the recollection flags for every
// prefix that is neither local nor global.
int32_t* Scenario::CheckFlag(uint8_t prefix, uint32_t index)
{
    if (prefix == kPrefixGlobal || prefix == kPrefixLocal)
        return ArithFlag(prefix, index);
    ScenarioSettings s = services->Settings();
    if (prefix == kPrefixCgSeen)
        return s.cgSeenFlags && index < 600 ? s.cgSeenFlags + index : nullptr;
    return s.sceneFlags && index < 100 ? s.sceneFlags + index : nullptr;
}

char* Scenario::StringFlag(uint32_t index)
{
    return index < uint32_t(kStringFlagCount) ? Current().stringFlags[index] : nullptr;
}

void Scenario::AfterFlagChange(uint8_t prefix, uint32_t index)
{
    if (debug)
        services->FlagWindowOnFlagChanged(prefix, int(index));
    if (prefix == kPrefixGlobal)
        services->SaveSettings();
}

void Scenario::FlagArith(uint8_t op, const Operand* o)
{
    const Operand& t = o[0];
    if (t.prefix == kPrefixImmediate)
        return;  // a number as target: nothing to write
    if (!CheckFlagNumber(int(t.value)))
        return;
    int32_t* flag = ArithFlag(t.prefix, t.value);
    if (op == 34) {
        int32_t lo = int32_t(o[1].value), hi = int32_t(o[2].value);
        int64_t range = int64_t(hi) - lo;
        if (range <= 0)
            range = 1;
        int32_t v = Wrap(lo + int64_t(services->Rand()) % range);
        if (flag)
            *flag = v;
    } else {
        bool write;
        int32_t v = Arith(op - 25, flag ? *flag : 0, int32_t(o[1].value), write);
        if (flag && write)
            *flag = v;
        if (op == 30 && t.value >= 100) {
            // A set on a high index keeps a global copy and remembers the index.
            if (int32_t* g = services->Settings().globalFlags)
                g[t.value] = v;
            FlagChangeList& list = Current().changeList;
            if (list.count >= 0 && list.count < kFlagChangeListSize)
                list.indexes[list.count++] = int32_t(t.value);
        }
    }
    AfterFlagChange(t.prefix, t.value);
}

void Scenario::FlagToFlag(uint8_t op, const Operand* o)
{
    const Operand& t = o[0];
    const Operand& src = op == 54 ? o[2] : o[1];
    if (t.prefix == kPrefixImmediate)
        return;
    int32_t* flag = ArithFlag(t.prefix, t.value);
    int32_t b = ValueOf(src);
    if (!flag)
        return;  // an index beyond the flags: the write is dropped
    if (op == 54) {
        int32_t lo = int32_t(o[1].value);
        int64_t range = int64_t(b) - lo;
        if (range <= 0)
            range = 1;
        *flag = Wrap(lo + int64_t(services->Rand()) % range);
    } else {
        bool write;
        int32_t v = Arith(op - 48, *flag, b, write);
        if (write)
            *flag = v;
    }
    AfterFlagChange(t.prefix, t.value);
}

void Scenario::GosubBox()
{
    services->MessageBox(0, kTextGosubLimit, services->WindowCaption().c_str());
}

void Scenario::Gosub(uint32_t target, uint32_t returnPos)
{
    SaveRecord& r = Current();
    if (r.gosubDepth < kGosubLimit)
        r.gosubStack[r.gosubDepth] = returnPos;
    // Saturates one above the limit so the byte never wraps back to an empty stack.
    if (r.gosubDepth <= kGosubLimit)
        ++r.gosubDepth;
    if (r.gosubDepth > kGosubLimit)
        GosubBox();
    JumpTo(target);
}

void Scenario::Return()
{
    SaveRecord& r = Current();
    if (r.gosubDepth == 0 || r.gosubDepth > kGosubLimit) {
        GosubBox();
        // The overflowed level is given back so the outer levels return again.
        if (r.gosubDepth > kGosubLimit)
            r.gosubDepth = kGosubLimit;
        return;
    }
    --r.gosubDepth;
    JumpTo(r.gosubStack[r.gosubDepth]);
}

void Scenario::Select(uint32_t at, const Operand& list)
{
    SaveRecord& r = Current();
    r.resumePos = at;
    r.currentOpcodePos = 0;
    int n = int(list.value);
    // From the stage, not the back buffer: the back buffer still holds the window with the
    // line before the choice, which would show faintly under every later line.
    RecaptureWindowAreas(stage);
    services->SelectOpen(ScenarioRect{60, 100, 700, 500}, n);
    std::string history = kTextChoiceHead;
    const uint8_t* d = image.Data();
    for (int i = 0; i < n; ++i) {
        const uint8_t* q = d + list.at + 4 * i;
        uint32_t t = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
        std::string choice = ResolveStringFlag(Text(t));
        services->SelectSetChoice(i, choice.c_str());
        history += std::to_string(i + 1);
        history += ". ";
        history += choice;
        history += "@n";
    }
    services->PushMessage(nullptr, "", history.c_str());
    CopyField(r.comment, sizeof r.comment, kTextChoiceComment);
}

void Scenario::ProgramControl(int32_t a)
{
    switch (a) {
    case 0:
        services->FadeMusic(1);
        services->ScreenReset();
        services->InputConsume();
        services->SetScreen(1);
        break;
    case 1:
        // The run loop goes on from the first instruction instead of recursing.
        Restart();
        restartPending = true;
        break;
    case 2: services->SetScreen(9); break;
    case 3: services->SetScreen(8); break;
    default: break;
    }
}

std::string Scenario::ResolveStringFlag(const char* text)
{
    if (!text)
        return std::string();
    if (text[0] == '@' && text[1] == 's') {
        const char* f = StringFlag(uint32_t(std::atoi(text + 2)));
        return f ? std::string(f) : std::string();
    }
    if (text[0] == '@' && text[1] == '{') {
        // Alias names are shorter than the 40-byte alias field; longer ones are cut.
        std::string name;
        for (const char* p = text + 2; *p && *p != '}' && name.size() < 259; ++p)
            name += *p;
        const char* value = ResolveAlias(name.c_str());
        const char* f = value[0] ? StringFlag(uint32_t(std::atoi(value + 1))) : nullptr;
        return f ? std::string(f) : std::string();
    }
    return std::string(text);
}

void Scenario::RefreshFlagWindow()
{
    services->FlagWindowRefresh(debug);
}

// The opcodes of this file; `handled` tells the caller whether op was one of them.
uint8_t Scenario::ExecuteFlow(uint8_t op, int mode, uint32_t at, const Operand* o, bool& handled)
{
    handled = true;
    SaveRecord& r = Current();
    const bool run = mode == 0;
    switch (op) {
    case 11: if (run) JumpTo(o[0].value); break;
    case 12: if (run) Gosub(o[0].value, pos); break;
    case 13: if (run) Return(); break;
    case 14: services->ScreenSetMode(1); break;
    case 20:
        if (run) {
            CopyField(r.title, sizeof r.title, Text(o[0].value));
            CopyField(r.memo, sizeof r.memo, Text(o[1].value));
        }
        break;
    case 21: if (run && saveData) saveData->SaveToSlot(int(o[0].value)); break;
    case 25: case 26: case 27: case 28: case 29: case 30: case 34:
        if (run) FlagArith(op, o);
        break;
    case 31: case 33:
        if (run)
            if (char* f = StringFlag(o[0].value))
                CopyField(f, kStringFlagSize, (std::string(op == 33 ? f : "") + Text(o[1].value)).c_str());
        break;
    case 32:
        if (run) {
            char* a = StringFlag(o[0].value);
            const char* b = StringFlag(o[1].value);
            if (a)
                CopyField(a, kStringFlagSize, (std::string(a) + (b ? b : "")).c_str());
        }
        break;
    case 35:
        if (run && !replay) {
            ScenarioSettings s = services->Settings();
            if (s.cgSeenFlags && o[0].value < 600)
                s.cgSeenFlags[o[0].value] = 1;
            services->SaveSettings();
        }
        break;
    case 36: case 37: case 38: case 39: case 40: case 41:
    case 42: case 43: case 44: case 45: case 46: case 47:
        if (run && CheckFlagNumber(int(o[0].value))) {
            int32_t* f = op <= 41 ? CheckFlag(o[0].prefix, o[0].value) : ArithFlag(o[0].prefix, o[0].value);
            if (Compare((op - 36) % 6, f ? *f : 0, int32_t(o[1].value))) {
                if (op <= 41)
                    JumpTo(o[2].value);
                else
                    Gosub(o[2].value, pos);
            }
        }
        break;
    case 48: case 49: case 50: case 51: case 52: case 53: case 54:
        if (run) FlagToFlag(op, o);
        break;
    case 55: case 56: case 57: case 58: case 59: case 60:
        if (run) {
            int32_t* a = ArithFlag(o[0].prefix, o[0].value);
            int32_t* b = ArithFlag(o[1].prefix, o[1].value);
            if (Compare(op - 55, a ? *a : 0, b ? *b : 0))
                JumpTo(o[2].value);
        }
        break;
    case 63: if (run) AddAlias(Text(o[0].value), Text(o[1].value)); break;
    case 123:
        if (run && o[0].prefix != kPrefixImmediate && CheckFlagNumber(int(o[0].value)))
            if (int32_t* f = ArithFlag(o[0].prefix, o[0].value))
                *f = int32_t(services->NowMs());
        break;
    case 180: case 200: if (run) Select(at, o[0]); break;
    case 181:
        r.trainer = 1;
        services->ScreenSetMode(15);
        return 180;
    case 182:
        if (run) {
            r.localFlags[0] = -1;
            services->ScreenSetMode(18);
        }
        break;
    case 183: services->ScreenSetMode(8); break;
    case 184: services->ScreenSetMode(11); break;
    case 201:
        if (!run)
            return int(o[0].value) == wantedCase ? 202 : 201;
        break;
    case 230: case 231: case 232: case 233: {
        // The read mark and the resume position; the message itself belongs to the
        // message commands.
        int n = op == 230 ? 3 : op == 233 ? 1 : 2;
        MarkRead(o[n].value);
        r.resumePos = at;
        break;
    }
    case 240: if (run) ProgramControl(int32_t(o[0].value)); break;
    default: handled = false; break;
    }
    return op;
}

int Scenario::JumpToChosenCase(int number)
{
    wantedCase = number;
    // The scan passes the text lines of the branches not chosen; the resume position
    // stays on the choice so a save before the chosen branch's first line offers it again.
    uint32_t resume = Current().resumePos;
    while (pos < image.CodeEnd()) {
        uint8_t r = Step(1);
        if (r == 202 || r == 1)
            break;
    }
    Current().resumePos = resume;
    return 1;
}
