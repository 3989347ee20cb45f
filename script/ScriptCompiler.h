#pragma once
// The script compiler: one pass over the tokens of the scenario source held in the
// scenario's reader, writing the program image, its line map and the compile log,
// with the label, jump, text and alias registries and the if and choice-block state.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/LineMapRecord.h"
#include "script/compiler/CommandTable.h"

class Scenario;
class ScriptTextReader;
class CompileEnv;

enum class CompileResult {
    Ok,      // both files written
    Failed,  // the compile failed (an unresolved label still writes both files)
    Fatal,   // the program would end here: nothing is saved
};

class ScriptCompiler {
public:
    static constexpr size_t kTokenBuffer = 1000;     // a token has at most 999 bytes
    static constexpr size_t kOperandBuffer = 52;     // number, flag and value tokens: 51
    static constexpr size_t kImageLimit = 3000000;   // program image and line map
    static constexpr size_t kLineMapRecordLimit = kImageLimit / sizeof(LineMapRecord);
    static constexpr int kLabelLimit = 1000;
    static constexpr int kJumpLimit = 2000;
    static constexpr int kTextLimit = 50000;
    static constexpr int kIfLimit = 19;

    ScriptCompiler(Scenario& scenario, CompileEnv& env);

    // The whole compile: the source from the scenario's reader (position 0, line 0)
    // to "tovu_sce.dat", "modebug.bin" and "compile.log" in the current folder.
    CompileResult Compile();

    // Tools and fuzzing: build the image without writing the two files.
    void SetWriteFiles(bool write) { writeFiles_ = write; }

    // The plain image and the line map of the last compile (for tests and tools).
    const std::vector<uint8_t>& Image() const { return code_; }
    const std::vector<LineMapRecord>& LineMap() const { return lineMap_; }
    int CompileLevel() const { return compileLevel_; }
    int HeaderMode() const { return headerMode_; }

    // Alias registration of the "Alias" command and of the definition data: the
    // warnings for an earlier alias of the same value or name, and the list of alias
    // names written to "alias_name.log".
    // `index` is the record just registered; it is compared with every earlier one.
    static void CheckAliasDuplicates(Scenario& scenario, int index);
    static void DumpAliasLog(Scenario& scenario);

private:
    struct Jump {
        std::string name;
        uint32_t position;
    };
    struct IfFrame {
        std::string elseLabel;
        std::string endLabel;
    };
    struct ReaderMark {
        int32_t position;
        int32_t line;
    };

    // Tokens.
    bool ReadToken(std::string& out);
    std::string NextOperand(size_t limit = kTokenBuffer);
    ReaderMark Mark() const;
    void Restore(const ReaderMark& m);
    bool AtEnd() const;

    // Output. The image has its whole room reserved, so a byte is one store; the
    // limit is tested once per operand.
    void Put(uint8_t b)
    {
        if (Fits(1))
            code_.push_back(b);
    }
    void PutWord(uint32_t v) { PutLittle(v, 2); }
    void PutDword(uint32_t v) { PutLittle(v, 4); }
    void PutLittle(uint32_t v, size_t n)
    {
        if (!Fits(n))
            return;
        size_t at = code_.size();
        code_.resize(at + n);
        for (size_t i = 0; i < n; ++i)
            code_[at + i] = uint8_t(v >> (8 * i));
    }
    bool Fits(size_t n)
    {
        if (stopped_)
            return false;
        if (code_.size() + n <= kImageLimit)
            return true;
        TooLarge();
        return false;
    }
    void TooLarge();
    void PatchDword(uint32_t at, uint32_t v);
    void WriteOpcode(uint8_t b);
    // A byte written earlier, through the opcode writer's line map.
    void PatchOpcode(uint32_t at, uint8_t b);
    void MapByte(uint32_t after);
    uint32_t Here() const { return uint32_t(code_.size()); }

    // Registries.
    bool AddLabel(const std::string& name);
    bool AddJump(const std::string& name);
    std::string NewSysLabel();
    void AddText(std::string_view text, bool isImage) { AddText(text, isImage, TextHash(text)); }
    void AddText(std::string_view text, bool isImage, uint32_t hash);
    static uint32_t TextHash(std::string_view text);
    // The slot a text's look-up starts at, asked for ahead of the look-up.
    void PrefetchText(uint32_t hash) const { __builtin_prefetch(&textSlots_[hash & (textSlots_.size() - 1)]); }

    // Operands.
    int32_t WriteNumber(int bytes);
    void CheckNumber(const std::string& token);
    void WriteFlagOrNumber(const std::string& token, bool flagOnly);
    void WriteCompareOperand(const std::string& token, int mode);
    bool WriteStringOperand(int mode);
    bool IsFlagOperand(const std::string& token);
    bool OperandFits(const std::string& token);
    // The operand with its alias resolved; false when it is too long, which fails the
    // compile.
    bool ResolveOperand(const std::string& token, std::string& resolved);
    // The prefix and the index, written whole even when the index is refused (the log
    // tells), so the code stays aligned.
    void WriteFlagReference(uint8_t prefix, int32_t index, const std::string& token);

    // Commands.
    bool CompileHeaderCommand(const std::string& token);
    bool CompileBaseCommand(const std::string& token);
    void Execute(const ScriptCommand& c);
    void RunRecipe(const char* recipe);
    void CompileTextLine(std::string_view token);
    void CompileSelect(bool header);
    void CompileSelectPrint();
    void CompileIf(bool header);
    bool FindIfEnd(bool& toElse, int32_t ifLine);
    void CompileElse();
    void CompileEndif();
    void CompileFlagCheck(const ScriptCommand& c);
    void CompileF2FCheck();
    void CompileEffect();
    void CompileHeaderV();
    void CompileHeaderFlagOp(const ScriptCommand& c);
    void CompileAlias();
    int ComparisonIndex(const std::string& op, bool header) const;

    // End of source.
    CompileResult Finish();
    void CheckImageFolder();

    // Log and failures.
    void Log(const std::string& message, bool withLine);
    std::string Search(const std::string& token, const char* tailUtf8) const;
    void Fail(CompileResult r);
    void ShowProgress();

    Scenario& sc_;
    ScriptTextReader& rd_;
    CompileEnv& env_;
    CompileResult stop_ = CompileResult::Ok;
    bool stopped_ = false;
    bool unresolved_ = false;
    bool writeFiles_ = true;

    std::vector<uint8_t> code_;
    std::vector<LineMapRecord> lineMap_;
    std::vector<Jump> jumps_;
    // Equal texts share the first index: an open-addressing table over the texts,
    // whose bytes are also kept one after the other in `textBytes_`, each after its
    // 32-bit index. A slot holds where its text begins there (0 empty), the high half
    // of the text's hash (the low half chose the slot) and its length, so a look-up
    // reads the slot and then the bytes, and nothing else.
    struct TextSlot {
        uint32_t at;
        uint16_t tag;
        uint16_t length;
    };
    static_assert(kTokenBuffer <= 0xFFFF, "a text's length fits in a slot");
    std::vector<TextSlot> textSlots_;
    std::vector<char> textBytes_;
    TextSlot& FindTextSlot(std::string_view text, uint32_t hash);
    std::vector<uint32_t> imageUses_;

    int compileLevel_ = 3;
    int headerMode_ = 0;
    uint32_t textSerial_ = 0;
    int sysLabelCounter_ = 0;
    IfFrame ifStack_[kIfLimit + 1];
    int ifDepth_ = 0;
    int caseCounter_ = 0;
    bool selectOpen_ = false;  // from "Select" to its "endselect": blocks share one pair of labels
    std::string continueLabel_;
    std::string breakLabel_;
    int32_t lastProgressLine_ = -1;
    char token_[kTokenBuffer + 1];
};
