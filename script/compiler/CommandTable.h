#pragma once
// The script's command sets as data: the base set and the header-mode set, in the
// order the compiler offers a token to them. Each row names the keyword (long form
// first, then the short forms), what compiles it, the first opcode and the operand
// recipe.
//
// Recipe steps, separated by blanks (operand tokens are read in this order):
//   b w d   number token, written as its low 8, 16 or 32 bits
//   n       number token, read and dropped
//   V       value (a "f"/"g" flag or a number)
//   F       flag target: a "f"/"g" flag only
//   C1 C0   comparison operand, left (a bare number is local flag n) or right side
//   T I     text, image
//   L       label reference
//   S X     string (string flag or text), string-flag index
//   b=N w=N d=N   a fixed number
//   t=TEXT  a fixed text (UTF-8 here)
//   @N      a further opcode
#include <cstddef>
#include <cstdint>

enum class CommandAction : uint8_t {
    Recipe,        // the opcode (when there is one), then the recipe
    NumberFirst,   // one number read and checked before the opcode is written
    Select,
    Case,
    Break,
    Continue,
    EndSelect,
    CompileLevel,
    Alias,
    Label,
    If,
    Else,
    Endif,
    FlagCheck,     // opcode = the "==" opcode of the family
    F2FCheck,
    Effect,
    SelectPrint,
    HeaderCgMidAuto,
    HeaderV,
    HeaderCgMid,
    HeaderCgMidDelete,
    HeaderFlagOp,  // opcode with a number, opcode2 with a flag on the right
    HeaderIf,
    HeaderSelect,
    HeaderJump,    // as HeaderFlagOp
    HeaderFlag,
    HeaderNotImplemented,  // logs `message`, then leaves the token to the base set
    HeaderWait,
};

struct ScriptCommand {
    const char* names;
    CommandAction action;
    int16_t opcode;
    const char* recipe;
    int16_t opcode2 = -1;
    const char* message = nullptr;
};

extern const ScriptCommand kBaseCommands[];
extern const size_t kBaseCommandCount;
extern const ScriptCommand kHeaderCommands[];
extern const size_t kHeaderCommandCount;

// The command of a set whose keyword equals the token without regard to letter case,
// or null.
const ScriptCommand* FindBaseCommand(const char* token);
const ScriptCommand* FindHeaderCommand(const char* token);
