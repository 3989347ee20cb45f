/*
 * Turns a compiled scenario image into code bytes, labels and texts, then lists or prints its
 * instructions; it also reads and writes line maps. Parse has to succeed first, since it fills
 * bytes and codeEnd, the two members the instruction walk runs on. The walk takes each length from
 * the shared opcode table, and Disassemble follows the starts it returns, so it prints only
 * instructions that fit before codeEnd. The line map functions stand apart and touch no program
 * state.
 */
#include "script/ScenarioProgram.h"

#include <cstdio>
#include <cstring>

#include "script/ScenarioOpcode.h"

namespace {

// Built byte by byte, so p needs no alignment; the caller makes sure that four bytes are there.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A NUL-terminated string at pos inside [pos, end); false when it is unterminated or
// 1000 bytes or longer.
bool ReadTableString(const uint8_t* data, size_t end, size_t& pos, std::string& out)
{
    // pos may equal end, where the search covers no bytes and fails, but must not pass it, as end
    // - pos would wrap.
    const void* nul = std::memchr(data + pos, 0, end - pos);
    if (!nul)
        return false;
    size_t len = static_cast<const uint8_t*>(nul) - (data + pos);
    if (len > kProgramMaxString)
        return false;
    out.assign(reinterpret_cast<const char*>(data + pos), len);
    pos += len + 1;
    return true;
}

}  // namespace

void ScenarioProgram::Clear()
{
    bytes.clear();
    labels.clear();
    texts.clear();
    codeEnd = 0;
}

int ScenarioProgram::Parse(const uint8_t* data, size_t size)
{
    Clear();
    // The smallest image is 15 bytes: the 12-byte header, one byte of code and one end mark for
    // each table.
    if (!data || size < kProgramCodeStart + 3 || size > kProgramBufferSize)
        return 0;
    uint32_t labelOff = Le32(data);
    uint32_t textOff = Le32(data + 4);
    // Code is at least the end mark; both tables need at least their end mark.
    if (labelOff <= kProgramCodeStart || labelOff >= size || textOff <= labelOff || textOff >= size)
        return 0;
    if (data[size - 1] != 0)
        return 0;

    // Both tables are collected in locals and moved into the members after the last check, so a
    // failure halfway leaves the program as empty as Clear made it.
    std::vector<ScenarioLabel> lab;
    size_t p = labelOff;
    for (;;) {
        std::string name;
        if (!ReadTableString(data, size, p, name))
            return 0;
        if (name.empty())
            break;
        if (lab.size() >= kProgramMaxLabels || size - p < 4)
            return 0;
        lab.push_back({std::move(name), Le32(data + p)});
        p += 4;
    }

    // The text table runs to the image's last byte, its end mark; empty texts before
    // it are entries of their own.
    std::vector<std::string> txt;
    p = textOff;
    size_t end = size - 1;
    // With the bytes 'A', 0, 0, 0 the loop reads "A", then an empty text, and stops at the last
    // byte: two entries.
    while (p < end) {
        std::string t;
        if (!ReadTableString(data, end + 1, p, t))
            return 0;
        if (txt.size() >= kProgramMaxTexts)
            return 0;
        txt.push_back(std::move(t));
    }

    bytes.assign(data, data + size);
    labels = std::move(lab);
    texts = std::move(txt);
    codeEnd = labelOff;
    return 1;
}

std::vector<uint32_t> ScenarioProgram::InstructionStarts() const
{
    std::vector<uint32_t> starts;
    size_t at = kProgramCodeStart;
    while (at < codeEnd) {
        size_t n = ScenarioInstructionLength(bytes.data(), codeEnd, at);
        if (n == 0)
            break;
        starts.push_back(uint32_t(at));
        at += n;
    }
    return starts;
}

std::string ScenarioProgram::Disassemble() const
{
    std::string out;
    const uint8_t* d = bytes.data();
    for (uint32_t s : InstructionStarts()) {
        const ScenarioOpcode* op = FindScenarioOpcode(d[s]);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%u: ", s);
        out += buf;
        if (!op) {
            std::snprintf(buf, sizeof buf, "op%u\n", d[s]);
            out += buf;
            continue;
        }
        out += op->name;
        size_t at = s + 1;
        for (const char* k = op->operands; *k; ++k) {
            size_t n = ScenarioOperandLength(*k, d, codeEnd, at);
            const uint8_t* q = d + at;
            switch (*k) {
            case 'b': std::snprintf(buf, sizeof buf, " %u", q[0]); break;
            case 'w': case 'X': std::snprintf(buf, sizeof buf, " %u", unsigned(q[0] | q[1] << 8)); break;
            case 'd': std::snprintf(buf, sizeof buf, " %d", int32_t(Le32(q))); break;
            case 'L': std::snprintf(buf, sizeof buf, " @%u", Le32(q)); break;
            case 'T': case 'I': std::snprintf(buf, sizeof buf, " t%u", Le32(q)); break;
            case 'R': case 'V': case 'F': case 'S':
                // The length tells the two forms apart: 40 F4 01 00 00 takes 5 bytes and prints
                // 40:500, 3D 05 00 takes 3 and prints 3D:5.
                if (n == 5)
                    std::snprintf(buf, sizeof buf, " %02X:%d", q[0], int32_t(Le32(q + 1)));
                else
                    std::snprintf(buf, sizeof buf, " %02X:%u", q[0], unsigned(q[1] | q[2] << 8));
                break;
            case 'N': {
                std::snprintf(buf, sizeof buf, " %u", q[0]);
                out += buf;
                for (unsigned i = 0; i < q[0]; ++i) {
                    std::snprintf(buf, sizeof buf, " t%u", Le32(q + 1 + 4 * i));
                    out += buf;
                }
                // The pieces are already in out; emptying buf keeps the shared append below from
                // repeating the last one.
                buf[0] = 0;
                break;
            }
            default: buf[0] = 0;
            }
            out += buf;
            at += n;
        }
        out += '\n';
    }
    return out;
}

std::vector<LineMapRecord> ParseLineMap(const uint8_t* data, size_t size, size_t maxRecords)
{
    std::vector<LineMapRecord> out;
    // p grows by 8 only after 8 bytes were found, so size - p cannot wrap.
    for (size_t p = 0; data && size - p >= 8 && out.size() < maxRecords && p < size; p += 8) {
        LineMapRecord r{Le32(data + p), Le32(data + p + 4)};
        if (r.offset == 0)
            break;
        out.push_back(r);
    }
    return out;
}

std::vector<uint8_t> SerializeLineMap(const std::vector<LineMapRecord>& records)
{
    std::vector<uint8_t> out;
    out.reserve(records.size() * 8);
    // Low byte first, the order Le32 reads back. A record with offset 0 is written too, but
    // ParseLineMap stops there.
    for (const LineMapRecord& r : records)
        for (uint32_t v : {r.offset, r.line})
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(v >> (8 * i)));
    return out;
}
