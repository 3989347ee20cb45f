// The commands of the base and header-mode sets, the text lines, the choice blocks
// and the conditionals.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ScriptTextReader.h"
#include "engine/TextLog.h"
#include "platform/Sjis.h"
#include "script/Scenario.h"
#include "script/ScenarioOpcode.h"
#include "script/ScriptCompiler.h"
#include "script/compiler/CompileEnv.h"
#include "script/compiler/CompilerTexts.h"
#include "script/compiler/CompilerUtil.h"

namespace T = compiler_texts;
using compiler_texts::Sjis;

using namespace compiler_util;

namespace {

bool IsLead(uint8_t c)
{
    return platform::IsSjisLeadByte(c);
}

}  // namespace

// The result is a place in the fixed order ==, !=, <, >, <=, >=, which the comparison opcodes
// follow too. Callers add it to the "==" opcode of a family or use it to index a table, so "<="
// gives 4 and 36 + 4 = 40. A single "=" counts as "==" outside header mode only. An unknown
// operator gives -1, and the caller must test for it before using the number.
int ScriptCompiler::ComparisonIndex(const std::string& op, bool header) const
{
    static const char* const kOps[6] = {"==", "!=", "<", ">", "<=", ">="};
    if (!header && op == "=")
        return 0;
    for (int i = 0; i < 6; ++i)
        if (op == kOps[i])
            return i;
    return -1;
}

// True means that the token was a header command, not that it compiled without error; errors go
// through Fail. On false no operand has been read, so the same token can be offered to the base
// set.
bool ScriptCompiler::CompileHeaderCommand(const std::string& token)
{
    const ScriptCommand* c = FindHeaderCommand(token.c_str());
    if (!c)
        return false;
    if (c->action == CommandAction::HeaderNotImplemented) {
        Log(Sjis(c->message), false);
        return false;  // the base set compiles it as it would outside header mode
    }
    Execute(*c);
    return true;
}

bool ScriptCompiler::CompileBaseCommand(const std::string& token)
{
    const ScriptCommand* c = FindBaseCommand(token.c_str());
    if (!c)
        return false;
    Execute(*c);
    return true;
}

// Walks the recipe from left to right. Operand tokens are read and their bytes written in the same
// step, so the recipe's order is both the source order and the program order. For "d=2 b b b" the
// fixed dword 2 is written first, then three number tokens as one byte each.
void ScriptCompiler::RunRecipe(const char* recipe)
{
    const char* p = recipe;
    // The stop flag is tested between steps, so once one operand has stopped the compile the
    // remaining ones are not read.
    while (*p && !stopped_) {
        while (*p == ' ')
            ++p;
        const char* e = p;
        while (*e && *e != ' ')
            ++e;
        std::string step(p, e);
        p = e;
        if (step.empty())
            break;
        // A fixed step takes no token from the source. The size test asks for at least one
        // character after the "=", as in "b=0".
        if (step.size() > 2 && step[1] == '=') {
            const char* value = step.c_str() + 2;
            switch (step[0]) {
            case 'b': Put(uint8_t(std::atoi(value))); break;
            case 'w': PutWord(uint32_t(std::atoi(value)) & 0xFFFF); break;
            case 'd': PutDword(uint32_t(std::atoi(value))); break;
            case 't': AddText(Sjis(value), false); break;
            }
            continue;
        }
        // Starts another instruction within the same source command: "b=0 @76 b=1" writes 0 as the
        // last operand of one and then opcode 76 with operand 1.
        if (step[0] == '@') {
            WriteOpcode(uint8_t(std::atoi(step.c_str() + 1)));
            continue;
        }
        if (step == "b")
            WriteNumber(1);
        else if (step == "w")
            WriteNumber(2);
        else if (step == "d")
            WriteNumber(4);
        else if (step == "n")
            WriteNumber(0);
        else if (step == "V")
            WriteFlagOrNumber(NextOperand(), false);
        else if (step == "F")
            WriteFlagOrNumber(NextOperand(), true);
        else if (step == "C1")
            WriteCompareOperand(NextOperand(), 1);
        else if (step == "C0")
            WriteCompareOperand(NextOperand(), 0);
        else if (step == "T")
            AddText(NextOperand(), false);
        else if (step == "I")
            AddText(NextOperand(), true);
        else if (step == "L")
            AddJump(NextOperand());
        else if (step == "S")
            WriteStringOperand(0);
        else if (step == "X") {
            // A string-flag index has no other form to fall back on, so a false result fails the
            // compile.
            if (!WriteStringOperand(1))
                Fail(CompileResult::Failed);
        }
    }
}

// Runs one command row: most rows are handled by the recipe alone, the other actions have their
// own code because they need look-ahead, labels or operands in another order than the source gives
// them.
void ScriptCompiler::Execute(const ScriptCommand& c)
{
    using A = CommandAction;
    switch (c.action) {
    case A::Recipe:
        // A negative opcode means that the row writes none. "CgMidCenter" uses this to read its
        // two numbers and leave no trace in the program.
        if (c.opcode >= 0)
            WriteOpcode(uint8_t(c.opcode));
        RunRecipe(c.recipe);
        break;
    case A::NumberFirst: {
        // WriteNumber(0) hands back the value without writing it, so the opcode can go first. Only
        // the low byte is kept: 300 would be written as 44.
        int32_t v = WriteNumber(0);
        WriteOpcode(uint8_t(c.opcode));
        Put(uint8_t(v));
        break;
    }
    case A::Select: CompileSelect(false); break;
    case A::HeaderSelect: CompileSelect(true); break;
    case A::Case:
        WriteOpcode(201);
        // Counted up before it is written, so the first case after CompileSelect's reset is number
        // 1.
        Put(uint8_t(++caseCounter_));
        NextOperand();  // the choice text, registered with the choice opcode
        break;
    case A::Break:
        WriteOpcode(11);
        // The break label gets its position only at "endselect", so this is a forward reference.
        // The continue label below is already placed, in front of the choice opcode.
        AddJump(breakLabel_);
        break;
    case A::Continue:
        WriteOpcode(11);
        AddJump(continueLabel_);
        break;
    case A::EndSelect:
        // Clearing the flag lets the next "Select" open. The label is placed behind the last case,
        // which is where each "break" of the block lands.
        selectOpen_ = false;
        AddLabel(breakLabel_);
        break;
    case A::CompileLevel:
        compileLevel_ = ScriptTextReader::ConvertInt(NextOperand(kOperandBuffer).c_str());
        break;
    case A::Alias: CompileAlias(); break;
    case A::Label: AddLabel(NextOperand()); break;
    case A::If: CompileIf(false); break;
    case A::HeaderIf: CompileIf(true); break;
    case A::Else: CompileElse(); break;
    case A::Endif: CompileEndif(); break;
    case A::FlagCheck: CompileFlagCheck(c); break;
    case A::F2FCheck: CompileF2FCheck(); break;
    case A::Effect: CompileEffect(); break;
    case A::SelectPrint: CompileSelectPrint(); break;
    case A::HeaderCgMidAuto: {
        // The source names the image first while the program wants the layer first, so both are
        // read before anything is written: image "a" with layer 2 becomes 130, 2, then the text
        // reference.
        std::string image = NextOperand();
        int32_t layer = WriteNumber(0);
        WriteOpcode(130);
        Put(uint8_t(layer));
        AddText(image, true);
        break;
    }
    case A::HeaderV: CompileHeaderV(); break;
    case A::HeaderCgMid: {
        std::string image = NextOperand();
        int32_t layer = WriteNumber(0);
        int32_t x = WriteNumber(0);
        int32_t y = WriteNumber(0);
        WriteOpcode(131);
        Put(uint8_t(layer));
        PutDword(uint32_t(x));
        PutDword(uint32_t(y));
        AddText(image, true);
        break;
    }
    case A::HeaderCgMidDelete: {
        int32_t n = WriteNumber(0);
        WriteOpcode(76);
        // The source counts from 1 and the program from 0, so 3 is written as 2. The subtraction
        // is unsigned because the lowest int would overflow in signed arithmetic.
        Put(uint8_t(uint32_t(n) - 1u));
        break;
    }
    case A::HeaderFlagOp:
    case A::HeaderJump: CompileHeaderFlagOp(c); break;
    case A::HeaderFlag:
        Log(Sjis(c.message), false);
        Fail(CompileResult::Fatal);
        break;
    // CompileHeaderCommand turns such rows away before it calls Execute; the case only completes
    // the switch.
    case A::HeaderNotImplemented: break;
    case A::HeaderWait: {
        int32_t n = ScriptTextReader::ConvertInt(NextOperand(kOperandBuffer).c_str());
        WriteOpcode(100);
        WriteOpcode(kPrefixImmediate);
        // A wait of 5 becomes the dword 500. A very large number wraps in unsigned arithmetic,
        // where a signed product would be undefined.
        PutDword(uint32_t(n) * 100u);
        break;
    }
    }
}

// ---------------------------------------------------------------- text lines

void ScriptCompiler::CompileTextLine(std::string_view token)
{
    // Splits a line into voice, speaker and text and picks the opcode for what was found.
    // "w0000001Anna「Hi」" gives the voice "w0000001", the speaker "Anna" and the text "「Hi」", with
    // opcode 230. The parts are views into the token, so its bytes must stay unchanged until the
    // last AddText.
    std::string_view voice, speaker, rest;
    bool hasVoice = false, hasSpeaker = false;
    size_t at = 0;
    if (!token.empty() && (token[0] == 'w' || token[0] == 'W')) {
        // The voice field is eight bytes; a shorter token is all voice.
        hasVoice = true;
        at = token.size() < 8 ? token.size() : 8;
        voice = token.substr(0, at);
    }
    rest = token.substr(at);
    std::string_view text = rest;
    // The mark "@!" is dropped and the search for a bracket skipped, so "@!Sign「Stop」" stays one
    // text without a speaker.
    if (rest.size() >= 2 && rest[0] == '@' && rest[1] == '!') {
        text = rest.substr(2);
    } else {
        // The first "「" or "（" that starts a character.
        for (size_t i = 0; i + 1 < rest.size();) {
            uint8_t b = uint8_t(rest[i]);
            uint8_t n = uint8_t(rest[i + 1]);
            // The two byte pairs are the Shift-JIS codes of the opening brackets. The bracket
            // itself stays with the text.
            if (b == 0x81 && (n == 0x75 || n == 0x69)) {
                // A bracket at the start leaves the line without a speaker.
                hasSpeaker = i > 0;
                speaker = rest.substr(0, i);
                text = rest.substr(i);
                break;
            }
            // Steps over whole characters. A second byte can itself be 0x81, and with a following
            // "u" (0x75) it would look like a bracket if the search moved byte by byte.
            i += IsLead(b) ? 2 : 1;
        }
    }
    // The opcode tells which text references follow: 230 voice, speaker and text, 231 speaker and
    // text, 232 voice and text, 233 text alone. The calls below must write them in that order.
    uint8_t op = hasVoice && hasSpeaker ? 230 : hasSpeaker ? 231 : hasVoice ? 232 : 233;
    // The three look-ups wait for memory together rather than one after the other.
    uint32_t hv = hasVoice ? TextHash(voice) : 0, hs = hasSpeaker ? TextHash(speaker) : 0, ht = TextHash(text);
    // A missing field has hash 0 and asks for a slot it will not use. That costs little, as a
    // prefetch is only a hint.
    PrefetchText(hv);
    PrefetchText(hs);
    PrefetchText(ht);
    WriteOpcode(op);
    if (hasVoice)
        AddText(voice, false, hv);
    if (hasSpeaker)
        AddText(speaker, false, hs);
    AddText(text, false, ht);
    // Every text line gets its own number, counted up from 0, even when its text equals an earlier
    // one and shares that text's index.
    PutDword(textSerial_++);
}

// ---------------------------------------------------------------- choice blocks

void ScriptCompiler::CompileSelect(bool header)
{
    // Kept for the message about a missing "endselect", because by then the reader stands at the
    // end of the source. Lines count from 0, so the message adds 1.
    int32_t selectLine = rd_.GetLine();
    if (selectOpen_) {
        // The inner block would take the outer one's labels and its last choices.
        Log(Sjis(T::kNestedSelect), true);
        Fail(CompileResult::Failed);
        return;
    }
    selectOpen_ = true;
    caseCounter_ = 0;
    // Placed before the choice opcode, so that "continue" runs the choice again. The break label
    // below is only named here; "endselect" gives it its position.
    continueLabel_ = NewSysLabel();
    if (!AddLabel(continueLabel_))
        return;
    breakLabel_ = NewSysLabel();
    WriteOpcode(200);
    // The number of choices is not known yet. A zero holds the place and is patched once the block
    // has been scanned.
    uint32_t countAt = Here();
    Put(0);

    int declared = -1;
    if (header) {
        ReaderMark before = Mark();
        std::string d;
        if (ReadToken(d)) {
            // Accepts a one-digit count such as "(3)". It serves only for the comparison after the
            // scan; -1 stands for no count.
            if (d.size() >= 3 && d[0] == '(' && d[2] == ')' && d[1] >= '0' && d[1] <= '9')
                declared = d[1] - '0';
            else if (EqualNoCase(d, "case") || EqualNoCase(d, "endselect"))
                Restore(before);  // no declared count: the block itself is left alone
        }
    }

    // The choice texts belong directly behind the opcode, so the whole block is scanned ahead for
    // them. The reader then returns to this mark and the case bodies are compiled in the normal
    // pass, where Case skips each text.
    ReaderMark m = Mark();
    int count = 0;
    for (;;) {
        std::string t;
        bool more = ReadToken(t);
        if (more && EqualNoCase(t, "case")) {
            std::string choice;
            // The token after "case" is taken as the choice text whatever it says, so a choice
            // called "endselect" does not end the scan.
            more = ReadToken(choice);
            if (more) {
                // The count is stored in one byte, so 255 choices fit and the 256th fails the
                // compile.
                if (count == 255) {
                    Log(Search("case", T::kTooLongTail), true);
                    Fail(CompileResult::Failed);
                    return;
                }
                AddText(choice, false);
                ++count;
                continue;
            }
        }
        if (more && EqualNoCase(t, "endselect"))
            break;
        if (!more) {
            // A failed read may also mean that the compile has already stopped; the message is
            // only for a source that really ended.
            if (!stopped_) {
                Log(std::string(Sjis(T::kNoEndselect)) + "(Line:" + std::to_string(selectLine + 1) + ")", false);
                Fail(CompileResult::Failed);
            }
            return;
        }
    }
    if (stopped_)
        return;
    PatchOpcode(countAt, uint8_t(count));
    // A wrong declared count gives a warning and nothing more, since the program carries the
    // number found by the scan.
    if (declared >= 0 && declared != count)
        Log(Sjis(T::kSelectCountWarning), false);
    Restore(m);
}

void ScriptCompiler::CompileSelectPrint()
{
    // Writes the same opcode and count byte as CompileSelect, but its texts simply follow in the
    // source up to "end". No label or second pass is needed: "SP Yes No end" gives 200, 2 and two
    // text references.
    WriteOpcode(200);
    uint32_t countAt = Here();
    Put(0);
    int count = 0;
    for (;;) {
        std::string t;
        if (!ReadToken(t)) {
            if (!stopped_) {
                Log(Sjis(T::kNoEnd), true);
                Fail(CompileResult::Failed);
            }
            return;
        }
        if (EqualNoCase(t, "end"))
            break;
        // Tested after the check for "end", so seven texts followed by "end" pass and an eighth
        // fails.
        if (count == 7) {
            Log(Search(t, T::kSelectPrintTail), true);
            Fail(CompileResult::Failed);
            return;
        }
        AddText(t, false);
        ++count;
    }
    if (stopped_)
        return;
    PatchOpcode(countAt, uint8_t(count));
}

// ---------------------------------------------------------------- conditionals

void ScriptCompiler::CompileIf(bool header)
{
    // The depth goes up first, so the frames in use are 1 to kIfLimit and frame 0 stays free; that
    // is why the array has one element more. The 20th open "if" is refused before its frame could
    // be touched.
    ++ifDepth_;
    if (ifDepth_ > kIfLimit) {
        Log(Sjis(T::kIfTooDeep), true);
        Fail(CompileResult::Failed);
        return;
    }
    // All three tokens are read before the opcode is written, because the right operand decides
    // between the number and the flag form.
    std::string a = NextOperand();
    std::string op = NextOperand();
    std::string b = NextOperand();
    if (header) {
        // "(a", op, "b)": the brackets are dropped.
        if (!a.empty())
            a.erase(0, 1);
        if (!b.empty())
            b.pop_back();
    }
    if (stopped_)
        return;
    int k = ComparisonIndex(op, header);
    if (k < 0) {
        Log(Search(op, T::kOperatorTail), true);
        Fail(CompileResult::Failed);
        return;
    }
    // The jump leaves the then-part, so the opposite comparison is written.
    static const uint8_t kInvertedValue[6] = {37, 36, 41, 40, 39, 38};
    static const uint8_t kInvertedFlag[6] = {56, 55, 60, 59, 58, 57};
    // "if f1 == 5" writes 37, the "!=" jump, and "if f1 < f2" writes 60, the ">=" jump for two
    // flags. Both tables are in ComparisonIndex order.
    WriteOpcode(IsFlagOperand(b) ? kInvertedFlag[k] : kInvertedValue[k]);
    WriteCompareOperand(a, 1);
    WriteCompareOperand(b, 0);
    if (stopped_)
        return;
    // The jump's target depends on whether an "else" follows, so the source is scanned ahead from
    // here and the reader put back afterwards.
    ReaderMark m = Mark();
    bool toElse = false;
    if (!FindIfEnd(toElse, m.line))
        return;
    IfFrame& f = ifStack_[ifDepth_];
    // Both names are kept in the frame for CompileElse and CompileEndif, which give them their
    // positions later. Inner conditionals use deeper frames and leave these alone.
    f.elseLabel = NewSysLabel();
    f.endLabel = NewSysLabel();
    if (!AddJump(toElse ? f.elseLabel : f.endLabel))
        return;
    Restore(m);
}

bool ScriptCompiler::FindIfEnd(bool& toElse, int32_t ifLine)
{
    // Finds the "else" or "endif" that belongs to this "if" by counting inner ones. In "if .. else
    // .. endif else" the inner "else" is passed over, "endif" brings the count back to 0 and the
    // last "else" is the answer. The reader is left behind the token found, so the caller has to
    // restore it.
    int nesting = 0;
    std::string t;
    while (ReadToken(t)) {
        bool isElse = EqualNoCase(t, "else");
        bool isEndif = EqualNoCase(t, "endif");
        if ((isElse || isEndif) && nesting == 0) {
            toElse = isElse;
            return true;
        }
        if (EqualNoCase(t, "if"))
            ++nesting;
        else if (isEndif)
            --nesting;
    }
    if (!stopped_) {
        Log(std::string(Sjis(T::kNoEndif)) + "(Line:" + std::to_string(ifLine + 1) + ")", false);
        Fail(CompileResult::Failed);
    }
    return false;
}

void ScriptCompiler::CompileElse()
{
    if (ifDepth_ < 1) {
        Log(Sjis(T::kElseWithoutIf), true);
        Fail(CompileResult::Failed);
        return;
    }
    // Closes the then-part with a jump to the end and only then places the else label. In the
    // other order a failed condition would land on that jump and skip the else-part.
    IfFrame& f = ifStack_[ifDepth_];
    WriteOpcode(11);
    if (AddJump(f.endLabel))
        AddLabel(f.elseLabel);
}

void ScriptCompiler::CompileEndif()
{
    if (ifDepth_ < 1) {
        Log(Sjis(T::kEndifWithoutIf), true);
        Fail(CompileResult::Failed);
        return;
    }
    // Reached by the jump at the end of a then-part, or directly by the condition when there is no
    // "else". The depth drops afterwards, because the label is read from the current frame.
    AddLabel(ifStack_[ifDepth_].endLabel);
    --ifDepth_;
}

// ---------------------------------------------------------------- flag checks

namespace {

// Drops the leading letter and converts the rest, so "f12" gives 12. An empty operand gives 0,
// which avoids reading past its NUL.
int32_t IndexAfterFirst(const std::string& t)
{
    return t.empty() ? 0 : DecimalValue(t.c_str() + 1);
}

}  // namespace

void ScriptCompiler::CompileFlagCheck(const ScriptCommand& c)
{
    std::string asRead = NextOperand(kOperandBuffer);
    if (stopped_)
        return;
    // The alias is resolved first, since both the number and the kind of flag are taken from the
    // resolved text.
    std::string t = sc_.ResolveAlias(asRead.c_str());
    int32_t index = IndexAfterFirst(t);
    // Tested before the opcode is written, so a refused flag leaves no half instruction in the
    // image.
    if (sc_.CheckFlagNumber(index) != 1) {
        Fail(CompileResult::Failed);
        return;
    }
    std::string op = NextOperand();
    int k = ComparisonIndex(op, false);
    if (stopped_)
        return;
    if (k < 0) {
        Log(Search(op, T::kOperatorTail), true);
        Fail(CompileResult::Failed);
        return;
    }
    // Here the jump is taken when the comparison holds, so the operator is written as it stands
    // and not inverted as in CompileIf. "<=" gives 40 for FlagCheck and 46 for FlagCheckGosub.
    WriteOpcode(uint8_t(c.opcode + k));
    char first = t.empty() ? 0 : t[0];
    // The first letter in either case chooses the kind of flag, and a letter other than g, f or c
    // selects the scene prefix.
    uint8_t prefix = first == 'g' || first == 'G' ? kPrefixGlobal
                   : first == 'f' || first == 'F' ? kPrefixLocal
                   : first == 'c' || first == 'C' ? kPrefixCgSeen : kPrefixScene;
    WriteOpcode(prefix);
    PutWord(uint32_t(index) & 0xFFFF);
    WriteNumber(4);
    AddJump(NextOperand());
}

void ScriptCompiler::CompileF2FCheck()
{
    std::string a = sc_.ResolveAlias(NextOperand(kOperandBuffer).c_str());
    if (stopped_)
        return;
    int32_t ia = IndexAfterFirst(a);
    if (sc_.CheckFlagNumber(ia) != 1) {
        Fail(CompileResult::Failed);
        return;
    }
    std::string op = NextOperand();
    std::string b = sc_.ResolveAlias(NextOperand(kOperandBuffer).c_str());
    if (stopped_)
        return;
    int32_t ib = IndexAfterFirst(b);
    if (sc_.CheckFlagNumber(ib) != 1) {
        Fail(CompileResult::Failed);
        return;
    }
    // The operator is judged after both flags, so of several errors the one about a flag is
    // reported.
    int k = ComparisonIndex(op, false);
    if (k < 0) {
        Log(Search(op, T::kOperatorTail), true);
        Fail(CompileResult::Failed);
        return;
    }
    // Only global and local flags are told apart here; a first letter other than g is written as
    // local.
    auto prefix = [](const std::string& f) {
        return !f.empty() && (f[0] == 'g' || f[0] == 'G') ? kPrefixGlobal : kPrefixLocal;
    };
    WriteOpcode(uint8_t(55 + k));
    WriteOpcode(prefix(a));
    PutWord(uint32_t(ia) & 0xFFFF);
    WriteOpcode(prefix(b));
    PutWord(uint32_t(ib) & 0xFFFF);
    AddJump(NextOperand());
}

void ScriptCompiler::CompileHeaderFlagOp(const ScriptCommand& c)
{
    // Both operands are read before writing because the second decides the opcode: "FSet f1 5"
    // uses 30 and "FSet f1 f2" uses 53.
    std::string a = NextOperand();
    std::string b = NextOperand();
    if (stopped_)
        return;
    WriteOpcode(uint8_t(IsFlagOperand(b) ? c.opcode2 : c.opcode));
    WriteCompareOperand(a, 1);
    WriteCompareOperand(b, 0);
    // Only the jump rows have a third token, the label. The arithmetic rows must leave the next
    // token for the main pass.
    if (c.action == CommandAction::HeaderJump)
        AddJump(NextOperand());
}

// ---------------------------------------------------------------- effects

void ScriptCompiler::CompileEffect()
{
    // The number is cut to its low byte before the choice, so 346 acts as 90. Numbers 90 to 99 are
    // shorthands for longer sequences: 90 writes opcode 78 with seven dwords, then opcode 77 with
    // 23. Other numbers go out unchanged behind opcode 77.
    uint8_t n = uint8_t(WriteNumber(0));
    if (stopped_)
        return;
    // The parameter is a reference to exactly seven values, the operand count of "CModeFlash", so
    // a longer list does not compile.
    auto flash = [this](const int32_t (&d)[7]) {
        WriteOpcode(78);
        for (int32_t v : d)
            PutDword(uint32_t(v));
    };
    auto effect = [this](uint8_t b) {
        WriteOpcode(77);
        Put(b);
    };
    // Four 16-bit operands, as the "EffectShake" recipe writes them for the same opcode.
    auto shake = [this](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        WriteOpcode(80);
        PutWord(a);
        PutWord(b);
        PutWord(c);
        PutWord(d);
    };
    switch (n) {
    case 90: flash({0, 0, 0, 220, 220, 220, 200}); effect(23); break;
    case 91: shake(0, 30, 80, 400); break;
    case 92: shake(30, 0, 80, 400); break;
    case 93: flash({0, 0, 0, 220, 220, 220, 10}); effect(21); break;
    // Opcode 81 is the one "EffectPattern" writes; here the pattern's name is fixed instead of
    // read.
    case 94: WriteOpcode(81); AddText("pef_clo", false); break;
    case 95: WriteOpcode(81); AddText("pef_cir", false); break;
    case 96: flash({0, 0, 0, 255, 128, 192, 320}); effect(22); break;
    case 97: flash({0, 0, 0, 255, 255, 255, 160}); effect(22); break;
    case 98: flash({0, 0, 0, 255, 255, 255, 128}); effect(11); break;
    case 99: flash({220, 220, 220, 0, 0, 0, 640}); break;
    default: effect(n); break;
    }
}

void ScriptCompiler::CompileHeaderV()
{
    // Header mode numbers some effects differently from "Effect", so 15 and 19 to 21 are
    // translated: 19 becomes effect 21, and 15 writes opcode 79 with 32 before effect 23.
    uint8_t n = uint8_t(WriteNumber(0));
    if (stopped_)
        return;
    switch (n) {
    case 15:
        WriteOpcode(79);
        PutWord(32);
        WriteOpcode(77);
        Put(23);
        break;
    case 19:
        WriteOpcode(77);
        Put(21);
        break;
    case 20:
    case 21:
        // These are the bytes that "Effect" writes for 91 and 92: 20 gives 0, 30, 80, 400, and 21
        // swaps the first two.
        WriteOpcode(80);
        PutWord(n == 20 ? 0 : 30);
        PutWord(n == 20 ? 30 : 0);
        PutWord(80);
        PutWord(400);
        break;
    default:
        WriteOpcode(77);
        Put(n);
        break;
    }
}

// ---------------------------------------------------------------- aliases

void ScriptCompiler::CompileAlias()
{
    // Writes nothing to the image; the pair goes into the scenario's alias table, where operands
    // compiled later are resolved.
    std::string name = NextOperand();
    std::string value = NextOperand();
    if (stopped_)
        return;
    // The record holds a 39-byte name and a 9-byte value.
    if (name.size() >= sizeof(AliasEntry::name) || value.size() >= sizeof(AliasEntry::value)) {
        // When both are too long the name is the one reported, cut to keep the log line short.
        Log(Search(CutAtCharacter(name.size() >= sizeof(AliasEntry::name) ? name : value, 30), T::kAliasTooLongTail), true);
        Fail(CompileResult::Failed);
        return;
    }
    int index = sc_.AddAlias(name.c_str(), value.c_str());
    if (index < 0) {
        // Every later use of the name would compile to some other operand.
        Log(Search(name, T::kAliasTableFullTail), true);
        Fail(CompileResult::Failed);
        return;
    }
    // A duplicate only brings a warning. The new record stays in the table and the compile goes
    // on.
    CheckAliasDuplicates(sc_, index);
}

void ScriptCompiler::CheckAliasDuplicates(Scenario& s, int index)
{
    // An index outside the registered records is ignored, which covers a negative result from a
    // failed registration.
    if (index < 0 || index >= s.aliasCount)
        return;
    const AliasEntry& added = s.aliases[index];
    for (int i = 0; i < index; ++i) {
        const AliasEntry& e = s.aliases[i];
        // Value and name are tested separately, so one earlier record can bring two warnings, and
        // the loop goes on to report every further match.
        if (platform::CompareNoCase(e.value, added.value) == 0)
            s.WriteCompileLog(Sjis(T::kAliasSameValueHead) + std::string(added.value) + Sjis(T::kAliasSameValueTail), true);
        if (platform::CompareNoCase(e.name, added.name) == 0)
            s.WriteCompileLog(Sjis(T::kAliasSameNameHead) + std::string(added.name) + Sjis(T::kAliasSameNameTail), true);
    }
}

// Lists the names alone, in the order they were registered; an empty table still leaves the
// heading.
void ScriptCompiler::DumpAliasLog(Scenario& s)
{
    // A log of its own: the compile log keeps its name.
    TextLog log;
    log.SetName("alias_name.log");
    log.WriteBlankLines(1);
    log.WriteLine(Sjis(T::kAliasLogHead), 1);
    log.WriteBlankLines(2);
    for (int i = 0; i < s.aliasCount; ++i)
        log.WriteLine(s.aliases[i].name, 1);
}
