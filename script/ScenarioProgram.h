#pragma once
// The plain compiled program image: a 12-byte header (label-table offset, text-table
// offset, 4 reserved bytes), the code from offset 12 up to the label table, the label
// table and the text table. Parse checks every offset, string and count against the
// image so that a damaged file is a failed load, never an out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/LineMapRecord.h"

struct ScenarioLabel {
    std::string name;
    uint32_t offset = 0;
};

inline constexpr uint32_t kProgramCodeStart = 12;
inline constexpr size_t kProgramMaxString = 999;      // table strings are shorter than 1000 bytes
inline constexpr size_t kProgramMaxLabels = 1000;
inline constexpr size_t kProgramMaxTexts = 50000;
inline constexpr size_t kProgramBufferSize = 3000000;

class ScenarioProgram {
public:
    // 1 when the image is well formed; 0 leaves the program empty.
    int Parse(const uint8_t* data, size_t size);
    void Clear();

    bool Empty() const { return bytes.empty(); }
    uint32_t CodeEnd() const { return codeEnd; }  // the label-table offset
    const uint8_t* Data() const { return bytes.data(); }
    size_t Size() const { return bytes.size(); }

    // Whole-instruction walk of the code: each start offset, in order; stops at the
    // first instruction that would run past the code's end.
    std::vector<uint32_t> InstructionStarts() const;
    // One line per instruction: "offset: Name operands".
    std::string Disassemble() const;

    std::vector<uint8_t> bytes;
    std::vector<ScenarioLabel> labels;
    std::vector<std::string> texts;

private:
    uint32_t codeEnd = 0;
};

// Reads "modebug.bin" records (at most maxRecords; a record with offset 0 ends the
// map; a trailing partial record is ignored).
std::vector<LineMapRecord> ParseLineMap(const uint8_t* data, size_t size, size_t maxRecords);
// The bytes of a line map, 8 bytes per record.
std::vector<uint8_t> SerializeLineMap(const std::vector<LineMapRecord>& records);
