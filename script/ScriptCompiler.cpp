/*
 * Compiles a scenario script into a binary program, a map from code offsets to source lines, and
 * log messages. Compile takes token after token from the shared reader and offers it to the header
 * commands, then the base commands, and treats what is left as a text line. The Write and Add
 * methods append to code_, the label list, the jump list and the text table. Finish adds the two
 * tables behind the code, fills in the jump targets and saves the files. Errors travel through
 * stopped_: Fail sets it, nothing is thrown or unwound, so code that reads an operand has to test
 * it before going on.
 */
#include "script/ScriptCompiler.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "engine/MemoryStream.h"
#include "engine/ScriptTextReader.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "script/Scenario.h"
#include "script/ScenarioOpcode.h"
#include "script/compiler/CompileEnv.h"
#include "script/compiler/CompilerTexts.h"
#include "script/compiler/CompilerUtil.h"

namespace T = compiler_texts;
using compiler_texts::Sjis;

using namespace compiler_util;

static_assert(ScriptCompiler::kLineMapRecordLimit == size_t(kLineMapLimit), "the loader keeps every record");

ScriptCompiler::ScriptCompiler(Scenario& scenario, CompileEnv& env)
    : sc_(scenario), rd_(scenario.reader), env_(env)
{
    token_[0] = 0;
}

// ---------------------------------------------------------------- tokens

bool ScriptCompiler::AtEnd() const
{
    // A reader without a buffer counts as being at its end, so an empty source compiles to a
    // program with no commands instead of failing.
    return !rd_.GetBuffer() || rd_.GetBufferPosition() >= rd_.GetBufferSize();
}

// Returns false both at the end of the source and after a failure; stopped_ tells the two apart.
// Compile relies on this: it leaves its loop on false and still runs Finish when stopped_ is
// clear.
bool ScriptCompiler::ReadToken(std::string& out)
{
    out.clear();
    while (!stopped_) {
        token_[0] = 0;
        // The last byte serves as a sentinel. It is zero before the read, so a nonzero value
        // afterwards means the token filled the whole buffer.
        token_[kTokenBuffer - 1] = 0;
        EngineError r = rd_.NextTokenBounded(token_, int32_t(kTokenBuffer));
        if (r == kEngineOk) {
            if (token_[kTokenBuffer - 1] != 0) {
                // An unclosed quote, most likely: the token does not fit the buffer.
                token_[kTokenBuffer] = 0;
                Log(Sjis(T::kOverflowHead) + CutAtCharacter(token_, 30) + Sjis(T::kOverflowTail), false);
                Fail(CompileResult::Fatal);
                return false;
            }
            out.assign(token_, size_t(rd_.LastTokenLength()));
            return true;
        }
        if (r != kEngineErrorEnd || AtEnd())
            return false;
        // A NUL byte was stepped over; go on with the next token.
    }
    return false;
}

// The limit is exclusive: with a limit of 64, 63 bytes pass and 64 fail. At the end of the source
// the result is an empty string with no error, and an overlong token is still returned, so callers
// test stopped_ before using it.
std::string ScriptCompiler::NextOperand(size_t limit)
{
    std::string t;
    ReadToken(t);
    if (!stopped_ && t.size() >= limit) {
        Log(Search(CutAtCharacter(t, 30), T::kTooLongTail), true);
        Fail(CompileResult::Failed);
    }
    return t;
}

bool ScriptCompiler::OperandFits(const std::string& token)
{
    return !stopped_ && token.size() < kOperandBuffer;
}

ScriptCompiler::ReaderMark ScriptCompiler::Mark() const
{
    return {rd_.GetBufferPosition(), rd_.GetLine()};
}

// Position and line go back together, otherwise later log lines and map records would name the
// wrong line. Only the reader is rewound: code, labels and texts added since the mark stay.
void ScriptCompiler::Restore(const ReaderMark& m)
{
    rd_.Seek(m.position);
    rd_.SetLine(m.line);
}

// ---------------------------------------------------------------- output

void ScriptCompiler::TooLarge()
{
    Log(Sjis(T::kProgramTooLarge), true);
    Fail(CompileResult::Failed);
}

// Stores the value low byte first whatever the machine: 0x0102 becomes 02 01 00 00. A position
// whose four bytes are not all inside the code is ignored.
void ScriptCompiler::PatchDword(uint32_t at, uint32_t v)
{
    if (at + 4 > code_.size())
        return;
    for (int i = 0; i < 4; ++i)
        code_[at + i] = uint8_t(v >> (8 * i));
}

// The map record holds the offset just after the opcode: an opcode at 40 is recorded as 41.
// PatchOpcode keeps the same convention by passing at + 1.
void ScriptCompiler::WriteOpcode(uint8_t b)
{
    Put(b);
    MapByte(Here());
}

// Adds a further map record for the patched position with the reader's current line; the record
// made when the byte was first written stays, so offsets in the map need not be in ascending
// order.
void ScriptCompiler::PatchOpcode(uint32_t at, uint8_t b)
{
    if (stopped_ || at >= code_.size())
        return;
    code_[at] = b;
    MapByte(at + 1);
}

void ScriptCompiler::MapByte(uint32_t after)
{
    if (stopped_)
        return;
    if (lineMap_.size() >= kLineMapRecordLimit) {
        Log(Sjis(T::kProgramTooLarge), true);
        Fail(CompileResult::Failed);
        return;
    }
    lineMap_.push_back({after, uint32_t(rd_.GetLine() - 1)});
}

// ---------------------------------------------------------------- registries

bool ScriptCompiler::AddLabel(const std::string& name)
{
    if (stopped_)
        return false;
    sc_.labels.push_back({name, Here()});
    if (sc_.labels.size() >= size_t(kLabelLimit)) {
        env_.MessageBox(1, Sjis(T::kBoxLabels), Sjis(T::kBoxCaption), platform::MB_OK);
        Fail(CompileResult::Failed);
        return false;
    }
    return true;
}

bool ScriptCompiler::AddJump(const std::string& name)
{
    if (stopped_)
        return false;
    // The position must be taken before the placeholder is written, since Finish patches the four
    // bytes that start there.
    jumps_.push_back({name, Here()});
    PutDword(0);  // patched at the end; 0 when the label never turns up
    if (jumps_.size() >= size_t(kJumpLimit)) {
        env_.MessageBox(1, Sjis(T::kBoxJumps), Sjis(T::kBoxCaption), platform::MB_OK);
        Fail(CompileResult::Failed);
        return false;
    }
    return true;
}

// A counter of 7 gives _SYSLABEL_00007. Numbers above 99999 just get wider: ten fixed characters,
// at most eleven for the number and the terminator make 22, which fits the 24 bytes.
std::string ScriptCompiler::NewSysLabel()
{
    char name[24];
    std::snprintf(name, sizeof name, "_SYSLABEL_%05d", sysLabelCounter_++);
    return name;
}

// The low bits choose the slot and the top 16 bits become its tag. The length is mixed in first,
// so texts that differ only by trailing zero bytes start from different values. Words are loaded
// in the machine's byte order, so a hash is good only within one run and must not be saved.
uint32_t ScriptCompiler::TextHash(std::string_view text)
{
    // Eight bytes a step: texts are short, and a byte-wise hash was a good part of a
    // text line's cost.
    const uint64_t k = 0x9E3779B97F4A7C15ull;
    const size_t n = text.size();
    const char* p = text.data();
    uint64_t h = uint64_t(n) * k;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    // The remaining zero to seven bytes are packed into one word. For 11 bytes the loop above
    // takes eight, and the last three land at shifts 0, 8 and 16.
    uint64_t w = 0;
    for (int shift = 0; i < n; ++i, shift += 8)
        w |= uint64_t(uint8_t(p[i])) << shift;
    h = (h ^ w) * k;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return uint32_t(h);
}

// Linear probing that returns either the slot holding this text or the empty slot where it
// belongs. The mask needs a power of two as table size, and the loop ends only because AddText
// keeps some slots empty. Tag and length are compared first, so the bytes are rarely touched for a
// different text. The reference dies when the table grows.
ScriptCompiler::TextSlot& ScriptCompiler::FindTextSlot(std::string_view text, uint32_t hash)
{
    size_t mask = textSlots_.size() - 1;
    uint16_t tag = uint16_t(hash >> 16);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        TextSlot& s = textSlots_[i];
        if (!s.at || (s.tag == tag && s.length == text.size() &&
                      std::memcmp(textBytes_.data() + s.at + 4, text.data(), text.size()) == 0))
            return s;
    }
}

// Writes the text's index as a dword, giving equal texts one shared index. Each entry in
// textBytes_ is the four-byte index followed by the text without a terminator; the slot's offset
// points at the index, hence the + 4 wherever the bytes are read.
void ScriptCompiler::AddText(std::string_view text, bool isImage, uint32_t hash)
{
    if (stopped_)
        return;
    TextSlot& slot = FindTextSlot(text, hash);
    if (slot.at) {
        uint32_t reused;
        // Copied rather than read through a pointer, because entries follow texts of arbitrary
        // length and the offset need not be aligned.
        std::memcpy(&reused, textBytes_.data() + slot.at, 4);
        PutDword(reused);  // reused as is: no image test, no image use
        return;
    }
    uint32_t index = uint32_t(sc_.texts.size());
    sc_.texts.emplace_back(text);
    slot.at = uint32_t(textBytes_.size());
    slot.tag = uint16_t(hash >> 16);
    slot.length = uint16_t(text.size());
    textBytes_.insert(textBytes_.end(), reinterpret_cast<const char*>(&index), reinterpret_cast<const char*>(&index) + 4);
    textBytes_.insert(textBytes_.end(), text.begin(), text.end());
    // With 1024 slots the 820th text triggers the growth: 819 * 5 is 4095, 820 * 5 is 4100, and
    // the bound is 4096. The slot above has to be filled before this, as the swap leaves its
    // reference pointing into the old table.
    if (sc_.texts.size() * 5 > textSlots_.size() * 4) {
        // At most four fifths full (eight slots share a cache line, so a run of probes
        // stays cheap): twice the slots, every text in again.
        std::vector<TextSlot> old(textSlots_.size() * 2, TextSlot{0, 0, 0});
        old.swap(textSlots_);
        size_t mask = textSlots_.size() - 1;
        for (const TextSlot& t : old) {
            if (!t.at)
                continue;
            // The slot keeps only 16 bits of the hash, so it is computed again from the stored
            // bytes. The texts are known to differ, so the first empty slot will do without a
            // comparison.
            size_t i = TextHash(std::string_view(textBytes_.data() + t.at + 4, t.length)) & mask;
            while (textSlots_[i].at)
                i = (i + 1) & mask;
            textSlots_[i] = t;
        }
    }
    PutDword(index);
    if (isImage) {
        if (compileLevel_ >= 2 && !env_.ImageExists(sc_.texts.back().c_str()))
            Log(Sjis(T::kImageHead) + sc_.texts.back() + Sjis(T::kImageMissingTail), true);
        imageUses_.push_back(index);
    }
    if (sc_.texts.size() >= size_t(kTextLimit)) {
        env_.MessageBox(1, Sjis(T::kBoxTexts), Sjis(T::kBoxCaption), platform::MB_OK);
        Fail(CompileResult::Fatal);
    }
}

// ---------------------------------------------------------------- operands

void ScriptCompiler::CheckNumber(const std::string& token)
{
    // Only warns; the caller goes on with whatever the conversion gave. One leading minus is
    // allowed, and an empty token or a lone minus passes without a message.
    const char* p = token.c_str();
    if (*p == '-')
        ++p;
    for (; *p; ++p)
        if (*p < '0' || *p > '9') {
            Log(Search(token, T::kNumberTail), true);
            return;
        }
}

// Writes the low bytes of the value, so -1 in two bytes is FF FF and 300 in one byte is 2C. A
// width other than 1, 2 or 4 writes nothing but still returns the value. The token is used as
// read, without alias lookup.
int32_t ScriptCompiler::WriteNumber(int bytes)
{
    std::string t = NextOperand(kOperandBuffer);
    int32_t v = ScriptTextReader::ConvertInt(t.c_str());
    if (stopped_)
        return v;
    CheckNumber(t);
    if (bytes == 1)
        Put(uint8_t(v));
    else if (bytes == 2)
        PutWord(uint32_t(v) & 0xFFFF);
    else if (bytes == 4)
        PutDword(uint32_t(v));
    return v;
}

// Callers keep the token as read next to the resolved one, so that log messages quote what stands
// in the script and not what the alias stands for.
bool ScriptCompiler::ResolveOperand(const std::string& asRead, std::string& resolved)
{
    if (!OperandFits(asRead)) {
        if (!stopped_) {
            Log(Search(CutAtCharacter(asRead, 30), T::kTooLongTail), true);
            Fail(CompileResult::Failed);
        }
        return false;
    }
    resolved = sc_.ResolveAlias(asRead.c_str());
    return true;
}

// Takes three bytes: the prefix and the index, low byte first, so index 300 follows its prefix as
// 2C 01. A refused index is logged but does not stop the compile.
void ScriptCompiler::WriteFlagReference(uint8_t prefix, int32_t index, const std::string& asRead)
{
    WriteOpcode(prefix);
    bool ok = sc_.CheckFlagNumber(index) == 1;
    PutWord(uint32_t(index) & 0xFFFF);  // written whole, so the code stays aligned
    if (!ok)
        Log(Search(asRead, T::kFlagTail), true);
}

// A flag takes three bytes and a number five, the immediate prefix plus a dword. Flag letters
// count in either case here, whereas WriteCompareOperand and IsFlagOperand know only the lowercase
// ones.
void ScriptCompiler::WriteFlagOrNumber(const std::string& asRead, bool flagOnly)
{
    std::string t;
    if (!ResolveOperand(asRead, t))
        return;
    char c = t.empty() ? 0 : t[0];
    if (c == 'g' || c == 'G' || c == 'f' || c == 'F') {
        WriteFlagReference(c == 'g' || c == 'G' ? kPrefixGlobal : kPrefixLocal, DecimalValue(t.c_str() + 1), asRead);
        return;
    }
    if (flagOnly) {
        // The interpreter reads a flag here; a number has no encoding of its size.
        Log(Search(asRead, T::kFlagTail), true);
        Fail(CompileResult::Failed);
        return;
    }
    WriteOpcode(kPrefixImmediate);
    PutDword(uint32_t(DecimalValue(t.c_str())));
}

// Mode 0 writes a plain number as a bare dword without a prefix. In the other modes a plain number
// is the index of a local flag, so "12" is encoded like "f12".
void ScriptCompiler::WriteCompareOperand(const std::string& asRead, int mode)
{
    std::string t;
    if (!ResolveOperand(asRead, t))
        return;
    char c = t.empty() ? 0 : t[0];
    uint8_t prefix = c == 'g' ? kPrefixGlobal : c == 'f' ? kPrefixLocal : c == 'c' ? kPrefixCgSeen
                   : c == 'v' ? kPrefixScene : 0;
    int32_t index;
    if (!prefix) {
        if (mode == 0) {
            PutDword(uint32_t(DecimalValue(t.c_str())));
            return;
        }
        prefix = kPrefixLocal;
        index = DecimalValue(t.c_str());
    } else {
        if (mode == 0 && (prefix == kPrefixCgSeen || prefix == kPrefixScene)) {
            // The opcode was chosen for a number on the right; a flag reference there
            // would misalign the code.
            Log(Search(asRead, T::kCompareKindTail), true);
            Fail(CompileResult::Failed);
            return;
        }
        // Finds where the index starts in the bracketed spellings: 2 for "g[12]", 7 for
        // "global[12]", 5 for "flag[12]". In "global[12]" the bracket closes at 9, so the two
        // characters from 7 on give 12. A start of 0 means no bracket, and the digits follow the
        // letter directly.
        size_t start = 0;
        if (t.size() > 1 && t[1] == '[')
            start = 2;
        else if (t.size() > 1 && t[1] == 'l')
            start = c == 'g' ? 7 : 5;
        if (start) {
            size_t close = start <= t.size() ? t.find(']', start) : std::string::npos;
            if (close == std::string::npos || close - start > 19) {
                Log(Search(asRead, T::kFlagTail), true);
                Fail(CompileResult::Failed);
                return;
            }
            index = DecimalValue(t.substr(start, close - start).c_str());
        } else {
            index = DecimalValue(t.c_str() + 1);
        }
    }
    WriteFlagReference(prefix, index, asRead);
}

// Mode 1 accepts string flags only and writes the bare index; on a refused operand it returns
// false with nothing written and stopped_ still clear, so the caller must act on the result. Other
// modes also take literal text, as a prefix and a text index. Mode 0 puts a prefix before a flag
// index too.
bool ScriptCompiler::WriteStringOperand(int mode)
{
    std::string asRead = NextOperand();
    if (stopped_)
        return false;
    std::string t = sc_.ResolveAlias(asRead.c_str());
    if (!t.empty() && (t[0] == 's' || t[0] == 'S')) {
        int32_t index = DecimalValue(t.c_str() + 1);
        bool ok = sc_.CheckFlagNumber(index) == 1;
        if (!ok && mode == 1)
            return false;
        // A refused index in a string operand is still written whole (the message
        // is in the log), so the code stays aligned.
        if (mode == 0)
            WriteOpcode(kPrefixStringFlag);
        PutWord(uint32_t(index) & 0xFFFF);
        return true;
    }
    if (mode == 1) {
        Log(Search(t, T::kStringFlagTail), true);
        return false;
    }
    WriteOpcode(kPrefixText);
    AddText(t, false);
    return true;
}

// Looks through aliases but writes nothing, so it can be asked before an opcode is chosen.
bool ScriptCompiler::IsFlagOperand(const std::string& token)
{
    const char* t = sc_.ResolveAlias(token.c_str());
    return t && (t[0] == 'g' || t[0] == 'f');
}

// ---------------------------------------------------------------- log

void ScriptCompiler::Log(const std::string& message, bool withLine)
{
    sc_.WriteCompileLog(message, withLine);
}

std::string ScriptCompiler::Search(const std::string& token, const char* tailUtf8) const
{
    // The token goes in as it was read from the script; only the fixed head and tail pass through
    // Sjis.
    return Sjis(T::kSearchHead) + token + Sjis(tailUtf8);
}

// The first result is kept: later calls made while the callers return cannot replace the original
// cause.
void ScriptCompiler::Fail(CompileResult r)
{
    if (stopped_)
        return;
    stopped_ = true;
    stop_ = r;
}

void ScriptCompiler::ShowProgress()
{
    int32_t line = rd_.GetLine() + 1;
    if (line == lastProgressLine_)
        return;
    lastProgressLine_ = line;
    env_.Progress(line);
}

// ---------------------------------------------------------------- driver

CompileResult ScriptCompiler::Compile()
{
    try {
        // The program's entry deletes an old "compile.log" once per start, before the
        // definitions are compiled, so their warnings stay in the log this compile
        // appends to. A log that was opened and then deleted gets its head again.
        const char* logName = sc_.compileLog.GetName();
        if (sc_.compileLogOpened && (!logName || !platform::FileExists(logName)))
            sc_.compileLogOpened = 0;
        sc_.labels.clear();
        sc_.texts.clear();
        // Room for everything the limits allow: the pages are touched only as the
        // image and the map fill, and nothing is ever moved. A text takes at least two
        // bytes of source (one and a delimiter), which sizes the text table.
        code_.reserve(kImageLimit);
        // The zeroed head keeps room for the two table offsets that Finish patches in at 0 and 4.
        code_.assign(kProgramCodeStart, 0);
        lineMap_.clear();
        lineMap_.reserve(kLineMapRecordLimit);
        size_t expected = std::min(size_t(kTextLimit), size_t(std::max(rd_.GetBufferSize(), 0)) / 2 + 1);
        sc_.texts.reserve(expected);
        size_t slots = 1024;
        // Keeps the size a power of two and large enough that AddText need not grow it. A source
        // of 100000 bytes allows for 50001 texts, if the limit is no lower, and gets 65536 slots.
        while (slots * 4 < expected * 5)
            slots *= 2;
        textSlots_.assign(slots, TextSlot{0, 0, 0});
        // Offset 0 stands for an empty slot; the texts are at most the source's bytes.
        textBytes_.clear();
        textBytes_.reserve(size_t(std::max(rd_.GetBufferSize(), 0)) + expected * 4 + 4);
        textBytes_.assign(4, 0);
        std::string token;
        while (!stopped_ && !AtEnd()) {
            if (!ReadToken(token))
                break;
            if (headerMode_ && CompileHeaderCommand(token))
                continue;
            // The header command may have failed and returned false; without this test its token
            // would be compiled again as a base command or a text line.
            if (stopped_)
                break;
            ShowProgress();
            if (token.size() == 12 && EqualNoCase(token, "VelmarScript")) {
                headerMode_ = 1;
                continue;
            }
            if (!CompileBaseCommand(token))
                CompileTextLine(token);
        }
        if (stopped_)
            return stop_;
        return Finish();
    } catch (const std::bad_alloc&) {
        env_.MessageBox(0, Sjis(T::kBoxMemory), nullptr, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return CompileResult::Fatal;
    }
}

// Both tables go behind the code, each with its offset in the head. Jumps are resolved only now
// because a jump may stand before its label. An unresolved one is logged and the work goes on, so
// one run reports them all; the files are still written, but the result is Failed.
CompileResult ScriptCompiler::Finish()
{
    WriteOpcode(1);
    if (stopped_)
        return stop_;
    uint32_t labelTable = Here();
    PatchDword(0, labelTable);
    std::vector<uint8_t>& c = code_;
    // A label "a" at offset 0x120 becomes 61 00 20 01 00 00. An empty name ends the table.
    for (const ScenarioLabel& l : sc_.labels) {
        c.insert(c.end(), l.name.begin(), l.name.end());
        c.push_back(0);
        for (int i = 0; i < 4; ++i)
            c.push_back(uint8_t(l.offset >> (8 * i)));
    }
    c.push_back(0);
    uint32_t textTable = Here();
    PatchDword(4, textTable);
    // The order must stay that of sc_.texts, since the code refers to texts by their index in it.
    for (const std::string& t : sc_.texts) {
        c.insert(c.end(), t.begin(), t.end());
        c.push_back(0);
    }
    c.push_back(0);
    // Tested after both tables are in, as they were appended to the vector directly and count
    // towards the image too.
    if (c.size() > kImageLimit) {
        Log(Sjis(T::kProgramTooLarge), false);
        return CompileResult::Failed;
    }

    std::unordered_map<std::string, uint32_t> firstLabel;
    // emplace leaves an existing entry alone, so the first of several labels with the same name
    // wins.
    for (const ScenarioLabel& l : sc_.labels)
        firstLabel.emplace(l.name, l.offset);
    for (const Jump& j : jumps_) {
        auto it = firstLabel.find(j.name);
        if (it != firstLabel.end()) {
            PatchDword(j.position, it->second);
        } else {
            Log(Sjis(T::kJumpHead) + j.name + Sjis(T::kJumpTail), false);
            unresolved_ = true;
        }
    }
    sc_.labels.clear();

    if (!writeFiles_)
        return unresolved_ ? CompileResult::Failed : CompileResult::Ok;

    sc_.program.FreeBuffer();
    // The buffer gets the size the scrambler asks for; the position is then set to the count
    // Encode reported, before the file is saved.
    sc_.program.SetBufferSize(sc_.scrambler.EncodedSize(int32_t(c.size())));
    int32_t written = 0;
    if (!sc_.program.GetBuffer() ||
        sc_.scrambler.Encode(c.data(), int32_t(c.size()), sc_.program.GetBuffer(), sc_.program.GetBufferSize(),
                             &written) != kEngineOk)
        return CompileResult::Failed;
    sc_.program.Seek(written);
    if (sc_.program.SaveToFile("tovu_sce.dat", 0) != kEngineOk)
        return CompileResult::Failed;

    // The records in memory are the file's bytes on a little-endian machine.
    static_assert(sizeof(LineMapRecord) == 8);
    std::vector<uint8_t> swapped;
    const void* mapBytes = lineMap_.data();
    if constexpr (std::endian::native != std::endian::little) {
        swapped = SerializeLineMap(lineMap_);
        mapBytes = swapped.data();
    }
    // The program file is already saved at this point, so a failure here leaves it in place
    // without its matching map.
    if (!platform::WriteWholeFileAtomic("modebug.bin", mapBytes, lineMap_.size() * sizeof(LineMapRecord)))
        return CompileResult::Failed;

    // Runs before the end mark because it may add lines to the log. It also needs sc_.texts, which
    // is why only the labels were cleared above.
    if (compileLevel_ >= 3)
        CheckImageFolder();
    if (sc_.compileLogOpened) {
        sc_.compileLog.WriteBlankLines(2);
        sc_.compileLog.WriteLine(Sjis(T::kLogEnd), 1);
    }
    return unresolved_ ? CompileResult::Failed : CompileResult::Ok;
}

// Logs image files that no image operand named. Both sides go through FoldName, so the spellings
// are compared in the same form, and system parts are left out of the report.
void ScriptCompiler::CheckImageFolder()
{
    std::vector<std::string> names;
    if (!env_.ListImageFolder(names)) {
        env_.MessageBox(0, Sjis(T::kBoxNoCgFolder), nullptr, platform::MB_OK);
        return;
    }
    std::unordered_set<std::string> used;
    for (uint32_t index : imageUses_)
        used.insert(FoldName(sc_.texts[index]));
    for (const std::string& name : names) {
        // Drops a four-character extension such as ".png", since the script names images without
        // one: "bg01.png" becomes "bg01". Names shorter than four characters are kept whole, which
        // keeps the subtraction from wrapping.
        std::string base = name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
        if (used.count(FoldName(base)) || env_.IsSystemPartsFile(base.c_str()))
            continue;
        Log(Sjis(T::kImageHead) + base + Sjis(T::kImageUnusedTail), false);
    }
}
