/*
 * Gives each compiler test a folder of its own and runs the compiler there on a source held in
 * memory. The source goes into the scenario's reader, the compile runs, and its result, image,
 * line map and texts are copied into a CompileRun that outlives the compiler. What was written to
 * disk is read back from the fixture's folder, and a file that does not exist reads as empty.
 */
#include "CompilerTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/Sjis.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    std::string out;
    char b[4];
    for (size_t i = from; i < to && i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        if (!out.empty())
            out += ' ';
        out += b;
    }
    return out;
}

std::string Sj(const std::string& utf8)
{
    return platform::Utf8ToSjis(utf8);
}

uint32_t CompileRun::LabelTable() const { return Le32(image, 0); }
uint32_t CompileRun::TextTable() const { return Le32(image, 4); }

// The last byte before the label table, the closing 01, is left out so that tests list only their
// own code. The guard keeps an image too short for a header, whose table offset reads as 0, from
// wrapping round at end - 1.
std::string CompileRun::Code() const
{
    uint32_t end = LabelTable();
    return Hex(image, 12, end > 13 ? end - 1 : 12);
}

// The current folder belongs to the whole process, so a second fixture takes it over from the
// first. Finish compiling with one before creating the next; destruction in reverse order then
// restores each previous folder.
CompilerFixture::CompilerFixture(const std::string& name)
{
    dir = std::filesystem::path(VELM_BINARY_DIR) / "test-tmp" / ("compiler-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
}

CompilerFixture::~CompilerFixture()
{
    std::filesystem::current_path(previous_);
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

CompileRun CompilerFixture::Compile(const std::string& utf8Source)
{
    return CompileBytes(Sj(utf8Source));
}

CompileRun CompilerFixture::CompileBytes(const std::string& src)
{
    ScriptTextReader& r = scenario.reader;
    r.SetBufferSize(int32_t(src.size()));
    if (!src.empty())
        std::memcpy(r.GetBuffer(), src.data(), src.size());
    // The reader belongs to the scenario, so its position and line are reset for each compile.
    r.Seek(0);
    r.SetLine(0);
    ScriptCompiler c(scenario, env);
    CompileRun run;
    run.result = c.Compile();
    run.image = c.Image();
    run.lineMap = c.LineMap();
    run.texts = scenario.texts;
    run.headerMode = c.HeaderMode();
    return run;
}

std::string CompilerFixture::LogBytes() const
{
    std::ifstream f(dir / "compile.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string CompilerFixture::Log() const
{
    return platform::SjisToUtf8(LogBytes());
}

bool CompilerFixture::Exists(const char* file) const
{
    return std::filesystem::exists(dir / file);
}

std::vector<uint8_t> CompilerFixture::File(const char* file) const
{
    std::ifstream f(dir / file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
