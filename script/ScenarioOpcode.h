#pragma once
// One-byte opcodes of the compiled scenario program and their operand layouts.
// The interpreter (execution and scan), the compiler, the disassembler and the tests
// all read this one table.
//
// Operand letters:
//   b  1 byte            w  2 bytes           d  4 bytes, signed
//   T  text index (4)    I  image text (4)    L  label offset (4)
//   X  string-flag index, 2 bytes, no prefix
//   R  flag reference: prefix byte, 2-byte index (3)
//   V  value: prefix; 0x3D/0x3E are followed by a 2-byte flag index, every other
//      prefix by a 4-byte immediate (the compiler writes 0x40)
//   F  flag target written as a value: prefix; 0x40 is followed by a 4-byte
//      immediate (a write to it is dropped), every other prefix by a 2-byte index
//   S  string: prefix; 0x43 is followed by a 2-byte string-flag index, every other
//      prefix by a 4-byte text index (the compiler writes 0x44)
//   N  choice list: a count byte n, then n text indexes
#include <cstddef>
#include <cstdint>

enum ScenarioPrefix : uint8_t {
    kPrefixLocal = 0x3D,
    kPrefixGlobal = 0x3E,
    kPrefixImmediate = 0x40,
    kPrefixCgSeen = 0x41,
    kPrefixScene = 0x42,
    kPrefixStringFlag = 0x43,
    kPrefixText = 0x44,
};

struct ScenarioOpcode {
    uint8_t code;
    const char* name;      // the disassembler's mnemonic (the long command form)
    const char* operands;  // operand letters, in order
};

inline constexpr ScenarioOpcode kScenarioOpcodes[] = {
    {1, "End", ""},
    {2, "VideoStart", "b"},
    {3, "VideoStartAnime", "b"},
    {4, "VideoEnd", ""},
    {11, "Goto", "L"},
    {12, "Gosub", "L"},
    {13, "Return", ""},
    {14, "SkipStop", ""},
    {20, "SaveStatus", "TT"},
    {21, "AutoSave", "w"},
    {25, "FlagAdd", "Fd"},
    {26, "FlagSub", "Fd"},
    {27, "FlagMul", "Fd"},
    {28, "FlagDiv", "Fd"},
    {29, "FlagExc", "Fd"},
    {30, "FlagSet", "Fd"},
    {31, "StringSet", "XT"},
    {32, "S2SConnect", "XX"},
    {33, "S2TextConnect", "XT"},
    {34, "FlagRand", "Fdd"},
    {35, "FlagCg", "b"},
    {36, "FlagCheck==", "RdL"},
    {37, "FlagCheck!=", "RdL"},
    {38, "FlagCheck<", "RdL"},
    {39, "FlagCheck>", "RdL"},
    {40, "FlagCheck<=", "RdL"},
    {41, "FlagCheck>=", "RdL"},
    {42, "FlagCheckGosub==", "RdL"},
    {43, "FlagCheckGosub!=", "RdL"},
    {44, "FlagCheckGosub<", "RdL"},
    {45, "FlagCheckGosub>", "RdL"},
    {46, "FlagCheckGosub<=", "RdL"},
    {47, "FlagCheckGosub>=", "RdL"},
    {48, "F2FAdd", "FF"},
    {49, "F2FSub", "FF"},
    {50, "F2FMul", "FF"},
    {51, "F2FDiv", "FF"},
    {52, "F2FExc", "FF"},
    {53, "F2FSet", "FF"},
    {54, "F2FRand", "FdF"},
    {55, "F2FCheck==", "RRL"},
    {56, "F2FCheck!=", "RRL"},
    {57, "F2FCheck<", "RRL"},
    {58, "F2FCheck>", "RRL"},
    {59, "F2FCheck<=", "RRL"},
    {60, "F2FCheck>=", "RRL"},
    {63, "Alias", "TT"},
    {70, "CgFull", "I"},
    {71, "CgFullClear", ""},
    {72, "CgMid", "bdI"},
    {73, "CgMidAuto", "bI"},
    {74, "CgMidMove", "bd"},
    {75, "CgMidXY", "bdd"},
    {76, "CgMidClear", "b"},
    {77, "Effect", "b"},
    {78, "CModeFlash", "ddddddd"},
    {79, "EffectFlash", "w"},
    {80, "EffectShake", "wwww"},
    {81, "EffectPattern", "I"},
    {82, "EffectScroll", "bI"},
    {83, "EffectEnv", "b"},
    {84, "EffectEnvStop", ""},
    {85, "EffectEnvStopNoCreate", ""},
    {86, "ColorFill", "bbbww"},
    {87, "ColorMode", "dbbb"},
    {88, "EffectEnvLoadAlpha", "T"},
    {90, "MusicPlay", "b"},
    {91, "MusicStop", ""},
    {92, "MusicStopFade", "w"},
    {93, "SoundEffectPlay", "T"},
    {94, "SoundEffectPlayLoop", "T"},
    {95, "SoundEffectPlayLoopStop", ""},
    {96, "SoundEffectPitch", "d"},
    {97, "SoundEffectPitchDefault", "d"},
    {100, "Sleep", "V"},
    {101, "AnimeFullOn", ""},
    {102, "AnimeFullOff", ""},
    {103, "AnimeMepachiOn", ""},
    {104, "AnimeMepachiOff", ""},
    {105, "AnimeKutiOn", ""},
    {106, "AnimeKutiOff", ""},
    {107, "FontSize", "b"},
    {108, "FontChange", "T"},
    {109, "FontSetName", "T"},
    {110, "FontReset", ""},
    {111, "PlayCutMovie", "wwwwwT"},
    {112, "PlayCutMovieLoop", "wwwwwT"},
    {113, "PlayMovieRateSet", "wd"},
    {114, "PlayMoviePause", "w"},
    {115, "ReleaseMovie", ""},
    {118, "AntiAliasSet", "b"},
    {119, "MessageWindowSet", "b"},
    {120, "SetMepachiTime", "ddd"},
    {121, "EventInit", ""},
    {122, "EventSet", "dddddd"},
    {123, "TimeGet", "F"},
    {130, "HeaderCgMidAuto", "bI"},
    {131, "HeaderCgMid", "bddI"},
    {140, "TextInit", "dd"},
    {141, "TextOutSet", "dddd"},
    {142, "TextOut", "ddddS"},
    {143, "TextOutDefault", "T"},
    {144, "TextDraw", "dddd"},
    {145, "TextDrawDefault", ""},
    {146, "TextDrawFlag", "FFdd"},
    {147, "CgLoad", "dT"},
    {148, "CgDrawInit", ""},
    {149, "CgInitRect", "VVVV"},
    {150, "CgDraw", "b"},
    {151, "CgShow", "VVVV"},
    {152, "CgDrawKey", "dVVVVVV"},
    {153, "CgDrawColorDodge", "dVVVVVV"},
    {154, "CgDrawBlendPattern", "ddddddddd"},
    {155, "SaveGetDate", "Xd"},
    {156, "SaveGetTitle", "Xd"},
    {157, "SaveGetMemo", "Xd"},
    {158, "MacroEntry", ""},
    {180, "Select", "N"},
    {181, "Trainer", ""},
    {182, "EventStart", ""},
    {183, "KeyWaitMovie", ""},
    {184, "KeyWait", ""},
    {200, "Select", "N"},
    {201, "case", "b"},
    {230, "TextVoiceSpeaker", "TTTd"},
    {231, "TextSpeaker", "TTd"},
    {232, "TextVoice", "TTd"},
    {233, "Text", "Td"},
    {240, "Program", "dd"},
};

// The entry of an opcode, or nullptr for a value no one emits (it reads no operand).
inline const ScenarioOpcode* FindScenarioOpcode(uint8_t code)
{
    for (const ScenarioOpcode& op : kScenarioOpcodes)
        if (op.code == code)
            return &op;
    return nullptr;
}

// Bytes an operand of the given letter takes at pos, or 0 when it does not fit
// in [pos, size).
inline size_t ScenarioOperandLength(char kind, const uint8_t* code, size_t size, size_t pos)
{
    auto fits = [&](size_t n) { return pos <= size && size - pos >= n ? n : 0; };
    switch (kind) {
    case 'b': return fits(1);
    case 'w': case 'X': return fits(2);
    case 'd': case 'T': case 'I': case 'L': return fits(4);
    case 'R': return fits(3);
    case 'V':
        if (!fits(1)) return 0;
        return fits(code[pos] == kPrefixLocal || code[pos] == kPrefixGlobal ? 3 : 5);
    case 'F':
        if (!fits(1)) return 0;
        return fits(code[pos] == kPrefixImmediate ? 5 : 3);
    case 'S':
        if (!fits(1)) return 0;
        return fits(code[pos] == kPrefixStringFlag ? 3 : 5);
    case 'N': {
        if (!fits(1)) return 0;
        size_t n = 1 + 4 * size_t(code[pos]);
        return fits(n);
    }
    default: return 0;
    }
}

// Length of the whole instruction (opcode byte included) that starts at pos,
// or 0 when it runs past size.
inline size_t ScenarioInstructionLength(const uint8_t* code, size_t size, size_t pos)
{
    if (pos >= size)
        return 0;
    const ScenarioOpcode* op = FindScenarioOpcode(code[pos]);
    size_t at = pos + 1;
    if (op)
        for (const char* k = op->operands; *k; ++k) {
            size_t n = ScenarioOperandLength(*k, code, size, at);
            if (n == 0)
                return 0;
            at += n;
        }
    return at - pos;
}
