/*
 * Holds the script's two keyword sets as rows of plain data and finds the row a token names,
 * without regard to letter case. The compiler passes a token to FindHeaderCommand or
 * FindBaseCommand, gets a pointer into the table and lets the row's action and recipe steer the
 * code it writes. Each set has one CommandIndex, built from its table on the first look-up and
 * only read afterwards. One row can write several instructions: "CgFullMidClear" writes opcode 76
 * with each number from 0 to 9, then opcode 70 with an image. A command that fits the recipe steps
 * needs a row and no new code.
 */
#include "script/compiler/CommandTable.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/compiler/CompilerTexts.h"

using A = CommandAction;
namespace T = compiler_texts;

// clang-format off
const ScriptCommand kBaseCommands[] = {
    {"Select", A::Select, 200, ""},
    {"case", A::Case, 201, ""},
    {"break", A::Break, 11, ""},
    {"continue", A::Continue, 11, ""},
    {"endselect", A::EndSelect, -1, ""},
    {"Program", A::Recipe, 240, "d d"},
    {"AutoSave|AS", A::Recipe, 21, "w"},
    {"Sleep", A::Recipe, 100, "V"},
    {"CompileLevel", A::CompileLevel, -1, ""},
    {"KeyWaitMovie", A::Recipe, 183, ""},
    {"KeyWait", A::Recipe, 184, ""},
    {"EventInit", A::Recipe, 121, ""},
    {"EventSet", A::Recipe, 122, "d d d d d d"},
    {"EventStart", A::Recipe, 182, ""},
    {"TextInit", A::Recipe, 140, "d d"},
    {"TextOutSet", A::Recipe, 141, "d d d d"},
    {"TextOutDefault|TOD", A::Recipe, 143, "T"},
    {"TextOut", A::Recipe, 142, "d d d d S"},
    {"TextDrawDefault|TDD", A::Recipe, 145, ""},
    {"TextDraw", A::Recipe, 144, "d d d d"},
    {"TextDrawFlag", A::Recipe, 146, "F F d d"},
    {"CgLoad", A::Recipe, 147, "d T"},
    {"CgDraw", A::Recipe, 150, "b"},
    {"CgShow", A::Recipe, 151, "V V V V"},
    {"CgDrawInit", A::Recipe, 148, ""},
    {"CgInitRect", A::Recipe, 149, "V V V V"},
    {"CgDrawKey", A::Recipe, 152, "d V V V V V V"},
    {"CgDrawColorDodge|CgDrawCD", A::Recipe, 153, "d V V V V V V"},
    {"CgDrawBlendPattern|CgDrawBP", A::Recipe, 154, "d d d d d d d d d"},
    {"timeGetTime|TimeGet", A::Recipe, 123, "F"},
    {"SaveGetDate", A::Recipe, 155, "X d"},
    {"SaveGetTitle", A::Recipe, 156, "X d"},
    {"SaveGetMemo", A::Recipe, 157, "X d"},
    {"MacroEntry|MEnt", A::Recipe, 158, ""},
    {"Trainer", A::Recipe, 181, ""},
    {"FontSize", A::Recipe, 107, "b"},
    {"AnimeFullOn", A::Recipe, 101, ""},
    {"AnimeFullOff", A::Recipe, 102, ""},
    {"AnimeMepachiOn", A::Recipe, 103, ""},
    {"AnimeMepachiOff", A::Recipe, 104, ""},
    {"AnimeKutiOn", A::Recipe, 105, ""},
    {"AnimeKutiOff", A::Recipe, 106, ""},
    {"FontSetName", A::Recipe, 109, "T"},
    {"FontChange", A::Recipe, 108, "T"},
    {"FontReset", A::Recipe, 110, ""},
    {"Alias", A::Alias, -1, ""},
    {"AntiAliasSet", A::Recipe, 118, "b"},
    {"MessageWindowSet", A::Recipe, 119, "b"},
    {"SetMepachiTime|SMTIME", A::Recipe, 120, "d d d"},
    {"Movie|MV", A::Recipe, 14, "@111 w=0 w=0 w=0 w=800 w=600 T @183 @115"},
    {"PlayCutMovie", A::Recipe, 111, "w w w w w T"},
    {"PlayCutMovieLoop", A::Recipe, 112, "w w w w w T"},
    {"PlayMovieRateSet", A::Recipe, 113, "w d"},
    {"PlayMoviePause", A::Recipe, 114, "w"},
    {"ReleaseMovie", A::Recipe, 115, ""},
    {"Label|$", A::Label, -1, ""},
    {"Goto|g", A::Recipe, 11, "L"},
    {"Gosub|gs", A::Recipe, 12, "L"},
    {"Return", A::Recipe, 13, ""},
    {"SkipStop", A::Recipe, 14, ""},
    {"SaveStatus|SS", A::Recipe, 20, "T T"},
    {"if", A::If, -1, ""},
    {"else", A::Else, 11, ""},
    {"endif", A::Endif, -1, ""},
    {"StringSet", A::Recipe, 31, "X T"},
    {"S2SConnect|S2SC", A::Recipe, 32, "X X"},
    {"S2TextConnect|S2TC", A::Recipe, 33, "X T"},
    {"FlagRand", A::Recipe, 34, "F d d"},
    {"F2FRand", A::Recipe, 54, "F d F"},
    {"FlagAdd", A::Recipe, 25, "F d"},
    {"FlagMul", A::Recipe, 27, "F d"},
    {"FlagDiv", A::Recipe, 28, "F d"},
    {"FlagExc", A::Recipe, 29, "F d"},
    {"FlagSub", A::Recipe, 26, "F d"},
    {"FlagSet", A::Recipe, 30, "F d"},
    {"FlagCg", A::Recipe, 35, "b"},
    {"FlagCheck", A::FlagCheck, 36, ""},
    {"FlagCheckGosub|FlagCheckG", A::FlagCheck, 42, ""},
    {"F2FAdd", A::Recipe, 48, "F F"},
    {"F2FSub", A::Recipe, 49, "F F"},
    {"F2FMul", A::Recipe, 50, "F F"},
    {"F2FDiv", A::Recipe, 51, "F F"},
    {"F2FExc", A::Recipe, 52, "F F"},
    {"F2FSet", A::Recipe, 53, "F F"},
    {"F2FCheck", A::F2FCheck, 55, ""},
    {"CgFull|CF", A::Recipe, 70, "I"},
    {"CgFullMidClear|CFMC", A::Recipe, 76,
     "b=0 @76 b=1 @76 b=2 @76 b=3 @76 b=4 @76 b=5 @76 b=6 @76 b=7 @76 b=8 @76 b=9 @70 I"},
    {"CgFullClear|CFC", A::Recipe, 71, ""},
    {"CgMid|CM", A::Recipe, 72, "b d I"},
    {"CgMidAuto|CMA", A::Recipe, 73, "b I"},
    {"CgMidClear|CMC", A::Recipe, 76, "b"},
    {"CgMidXY|CMXY", A::Recipe, 75, "b d d"},
    {"CgMidClearAll|CMCA", A::Recipe, 76,
     "b=0 @76 b=1 @76 b=2 @76 b=3 @76 b=4 @76 b=5 @76 b=6 @76 b=7 @76 b=8 @76 b=9"},
    {"CgMidMove|CMM", A::Recipe, 74, "b d"},
    {"Effect|EF", A::Effect, 77, ""},
    {"EffectScroll|EFSCR", A::Recipe, 82, "b I"},
    {"EffectPattern|EFP", A::Recipe, 81, "I"},
    {"CModeFlash", A::Recipe, 78, "d d d d d d d"},
    {"EffectFlash|EFF", A::Recipe, 79, "w"},
    {"EffectEnv|EFE", A::NumberFirst, 83, "b"},
    {"EffectEnvLoadAlpha|EFELA", A::Recipe, 88, "T"},
    {"EffectEnvStop|EFES", A::Recipe, 84, ""},
    {"EffectEnvStopNoCreate|EFESNC", A::Recipe, 85, ""},
    {"EffectShake|EFS", A::Recipe, 80, "w w w w"},
    {"ColorFill|CFill", A::Recipe, 86, "b b b w w"},
    {"ColorMode|CMode", A::Recipe, 87, "d b b b"},
    {"ColorModeLight|CModeLight", A::Recipe, 87, "d=2 b b b"},
    {"ColorModeDark|CModeDark", A::Recipe, 87, "d=1 b b b"},
    {"ColorModeSepia|CModeSepia", A::Recipe, 87, "d=3 b=0 b=0 b=0"},
    {"ColorModeMono|CModeMono", A::Recipe, 87, "d=4 b=0 b=0 b=0"},
    {"ColorModeNone|CModeNone", A::Recipe, 87, "d=0 b=0 b=0 b=0"},
    {"MusicPlay|MP", A::Recipe, 90, "b"},
    {"MusicStop|MS|MM", A::Recipe, 91, ""},
    {"MusicStopFade|MSF", A::Recipe, 92, "w"},
    {"SoundEffectPlay|SEP|WavePlayDirect|WPD", A::Recipe, 93, "T"},
    {"SoundEffectPlayLoop|SEPL|WavePlayLoop|WPL", A::Recipe, 94, "T"},
    {"SoundEffectPlayLoopStop|SEPLS|WaveStop|WS", A::Recipe, 95, ""},
    {"SoundEffectPitch|SEPITCH|SETPITCH", A::Recipe, 96, "d"},
    {"SoundEffectPitchDefault|SEPITCHD|SETPITCHD", A::Recipe, 97, "d"},
    {"VideoStart|VS|RecS", A::Recipe, 2, "b"},
    {"VideoStartAnime|VSA", A::Recipe, 3, "b"},
    {"VideoEnd|VE", A::Recipe, 4, ""},
    {"RecE", A::Recipe, 4, "n"},
    {"SelectPrint|SP", A::SelectPrint, 200, ""},
    {"SelectDefault|SD", A::Recipe, 201, "b"},
};

// A keyword may stand in both sets with different meanings: "CMC" writes opcode 76 and a byte in
// the base set, but here it reads two numbers and writes nothing. Where a row has a fifth value,
// that is the opcode for a flag on the right side and the third value is the one for a number, so
// "JP" writes 58 or 39.
const ScriptCommand kHeaderCommands[] = {
    {"CgBg|CB", A::Recipe, 76, "b=0 @76 b=1 @76 b=2 @76 b=3 @76 b=4 @70 I"},
    {"CgMidAuto|CMA", A::HeaderCgMidAuto, 130, ""},
    {"V", A::HeaderV, 77, ""},
    {"CgMid|CM", A::HeaderCgMid, 131, ""},
    {"ReturnTitle|RT", A::Recipe, 240, "d=1 d=0"},
    {"CgMidDelete|CMD", A::HeaderCgMidDelete, 76, ""},
    {"RecordStart|RecS", A::Recipe, 2, "b"},
    {"FlagStand|FS", A::Recipe, 30, "C1 d=1"},
    {"FlagSet|FSet", A::HeaderFlagOp, 30, "", 53},
    {"FlagAdd|FAdd", A::HeaderFlagOp, 25, "", 48},
    {"FlagSub|FSub", A::HeaderFlagOp, 26, "", 49},
    {"FlagInc|FInc", A::Recipe, 25, "C1 d=1"},
    {"FlagDec|FDec", A::Recipe, 26, "C1 d=1"},
    {"if", A::HeaderIf, -1, ""},
    {"else", A::Else, 11, ""},
    {"endif", A::Endif, -1, ""},
    {"Select", A::HeaderSelect, 200, ""},
    {"case", A::Case, 201, ""},
    {"break", A::Break, 11, ""},
    {"continue", A::Continue, 11, ""},
    {"endselect", A::EndSelect, -1, ""},
    {"JP", A::HeaderJump, 39, "", 58},
    {"JPZ", A::HeaderJump, 41, "", 60},
    {"JZ", A::HeaderJump, 36, "", 55},
    {"JNZ", A::HeaderJump, 37, "", 56},
    {"JMI", A::HeaderJump, 38, "", 57},
    {"JMZ", A::HeaderJump, 40, "", 59},
    {"CFill|ColorFill|CFDark", A::Recipe, 86, "b b b w=0 w=0"},
    {"RecordEnd|RecE", A::Recipe, 4, "n"},
    {"SaveStatus|SS", A::Recipe, 20, "T t=\xE3\x80\x80"},
    {"SkipStop|SkSt", A::Recipe, 14, ""},
    // Unsettled commands, encoded so that the program decodes whole: Wait as a Sleep
    // of n * 100 ms, FlagClear as a set to 0, the centring pair consumes its numbers.
    {"Wait|W", A::HeaderWait, 100, ""},
    {"FlagClear|FC", A::Recipe, 30, "C1 d=0"},
    {"CgMidCenter|CMC", A::Recipe, -1, "n n"},
    {"CgMidCenterCancel|CMCC", A::Recipe, -1, "n"},
    {"Flag", A::HeaderFlag, -1, "", -1, T::kHeaderFlag},
    {"FlagMul|FMul", A::HeaderNotImplemented, -1, "", -1, T::kHeaderFlagMul},
    {"FlagDiv|FDiv", A::HeaderNotImplemented, -1, "", -1, T::kHeaderFlagDiv},
    {"FlagExc|FExc", A::HeaderNotImplemented, -1, "", -1, T::kHeaderFlagExc},
    {"FlagRnd|FRnd", A::HeaderNotImplemented, -1, "", -1, T::kHeaderFlagRnd},
    {"JSP|JSPZ|JSZ|JSNZ|JSMI|JSME", A::HeaderNotImplemented, -1, "", -1, T::kHeaderJs},
};
// clang-format on

const size_t kBaseCommandCount = sizeof kBaseCommands / sizeof kBaseCommands[0];
// The counts are taken here because the header declares the arrays without a bound, so sizeof
// would not work for its users.
const size_t kHeaderCommandCount = sizeof kHeaderCommands / sizeof kHeaderCommands[0];

namespace {

// The keywords of a set, folded to lower case, in a small open-addressing table: a
// look-up folds and hashes the token in one pass and compares one or two keys, with
// no string built. A token with a byte of 0x80 or more is no keyword (they are ASCII).
class CommandIndex {
public:
    // Keys are stored without a closing NUL, so a keyword may fill all 40 bytes. A longer one is
    // left out by Add and refused by Find; both must keep the same limit.
    static constexpr size_t kKeyRoom = 40;

    // Splits each row's names at the bars and enters every form with a pointer to the same row:
    // "AutoSave|AS" gives two entries. The pointers lead into the table itself, so the table must
    // outlive the index.
    CommandIndex(const ScriptCommand* table, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            const char* p = table[i].names;
            for (;;) {
                const char* bar = std::strchr(p, '|');
                size_t len = bar ? size_t(bar - p) : std::strlen(p);
                Add(std::string(p, len), &table[i]);
                if (!bar)
                    break;
                p = bar + 1;
            }
        }
    }

    // Returns null for a null or empty token, for one that is too long or not ASCII, and for an
    // unknown one. Folding and hashing must match Add step by step, or a stored keyword would be
    // searched for in the wrong slots.
    const ScriptCommand* Find(const char* token) const
    {
        // The empty token has to leave here: the pair test below reads the second byte, which for
        // an empty string lies beyond its NUL.
        if (!token || !token[0])
            return nullptr;
        // Most tokens are text lines: the first two letters already tell nearly all.
        if (!(pairs_[Pair(token)] & PairBit(token)))
            return nullptr;
        char key[kKeyRoom];
        uint32_t h = kSeed;
        size_t n = 0;
        for (; token[n]; ++n) {
            unsigned char c = static_cast<unsigned char>(token[n]);
            // The length is tested before the byte is stored, so a 41st byte ends the search
            // instead of running over the key buffer.
            if (n == kKeyRoom || c >= 0x80)
                return nullptr;
            c = Fold(c);
            key[n] = char(c);
            h = (h ^ c) * kPrime;
        }
        if (n == 0)
            return nullptr;
        // Linear probing from the slot the hash chose, wrapping at the end of the table. The loop
        // needs an empty slot to stop at for an unknown token; Add guarantees one by keeping the
        // table less than half full.
        for (size_t i = h & kMask;; i = (i + 1) & kMask) {
            uint16_t e = slots_[i];
            if (!e)
                return nullptr;
            // Slots count entries from 1, since 0 marks an empty slot.
            const Entry& k = entries_[e - 1];
            // The length comes first: keys have no terminator, and without it "Text" would match
            // the start of "TextInit".
            if (k.length == n && std::memcmp(k.key, key, n) == 0)
                return k.command;
        }
    }

private:
    static unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
    // The first two bytes of a non-empty string, folded: a byte of the pair table, and
    // the bit in it.
    static size_t Pair(const char* s)
    {
        unsigned char a = Fold(static_cast<unsigned char>(s[0]));
        unsigned char b = Fold(static_cast<unsigned char>(s[1]));
        // The first byte and the top five bits of the second give an index below 256 * 32, and
        // PairBit takes the low three bits. For "if" (105, 102) that is byte 105 * 32 + 12 = 3372,
        // bit 6. A one-letter keyword such as "g" uses its NUL as the second byte, both here and
        // when it is added.
        return (size_t(a) << 5) | (b >> 3);
    }
    static uint8_t PairBit(const char* s) { return uint8_t(1u << (Fold(static_cast<unsigned char>(s[1])) & 7)); }

    static constexpr uint32_t kSeed = 2166136261u;
    static constexpr uint32_t kPrime = 16777619u;
    static constexpr size_t kSlots = 1024;  // a few hundred keywords: mostly one probe
    // Masking replaces a division, which works only while kSlots is a power of two.
    static constexpr size_t kMask = kSlots - 1;
    struct Entry {
        char key[kKeyRoom];
        size_t length;
        const ScriptCommand* command;
    };

    // Enters one keyword under its folded form. A name that Find could never match is dropped
    // silently, and so is a repeated one.
    void Add(const std::string& name, const ScriptCommand* command)
    {
        std::string folded;
        uint32_t h = kSeed;
        for (unsigned char c : name) {
            if (c >= 0x80 || folded.size() == kKeyRoom)
                return;  // cannot be matched
            c = Fold(c);
            folded += char(c);
            h = (h ^ c) * kPrime;
        }
        // At most 511 entries go into the 1024 slots. That keeps probe runs short and leaves the
        // empty slots the search loops depend on; a keyword beyond the limit would be dropped
        // without a message.
        if (folded.empty() || entries_.size() + 1 >= kSlots / 2)
            return;
        // Without this bit Find would turn the keyword away before it looked at a slot. Several
        // keywords may share a bit, so a set bit only means that the full look-up is worth doing.
        pairs_[Pair(folded.c_str())] |= PairBit(folded.c_str());
        size_t i = h & kMask;
        // Walks the same probe path as Find and ends on the first free slot, where the new entry
        // goes.
        for (; slots_[i]; i = (i + 1) & kMask) {
            const Entry& k = entries_[slots_[i] - 1];
            if (k.length == folded.size() && std::memcmp(k.key, folded.data(), folded.size()) == 0)
                return;  // the first row wins
        }
        Entry e{};
        std::memcpy(e.key, folded.data(), folded.size());
        e.length = folded.size();
        e.command = command;
        entries_.push_back(e);
        // Stored after the push, so the size is already the entry's number counted from 1: the
        // first keyword gets 1.
        slots_[i] = uint16_t(entries_.size());
    }

    std::vector<Entry> entries_;
    // Entry numbers reach 511 at most, so 16 bits are enough and the slot array takes only 2 KB.
    uint16_t slots_[kSlots] = {};
    // One bit for each possible pair of leading bytes, 65536 bits in 8 KB. Nothing is ever
    // cleared, as the index has no removal.
    uint8_t pairs_[256 * 32] = {};
};

}  // namespace

const ScriptCommand* FindBaseCommand(const char* token)
{
    // Built when the first token is looked up. The language makes this initialisation happen once
    // even with several threads, and later calls only read the index.
    static const CommandIndex index(kBaseCommands, kBaseCommandCount);
    return index.Find(token);
}

const ScriptCommand* FindHeaderCommand(const char* token)
{
    // A separate index from the base set's, so a keyword found in both sets keeps its own row in
    // each.
    static const CommandIndex index(kHeaderCommands, kHeaderCommandCount);
    return index.Find(token);
}
