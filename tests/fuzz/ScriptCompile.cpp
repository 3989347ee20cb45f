// Compiles arbitrary bytes as a script source: every compile ends, and every program
// it produces decodes into whole instructions ending on the end mark.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "script/Scenario.h"
#include "script/ScenarioOpcode.h"
#include "script/ScenarioProgram.h"
#include "script/ScriptCompiler.h"
#include "script/compiler/CompileEnv.h"

namespace {

class QuietEnv : public CompileEnv {
public:
    bool ImageExists(const char* name) override { return name[0] & 1; }
    bool IsSystemPartsFile(const char*) override { return false; }
    bool ListImageFolder(std::vector<std::string>& names) override
    {
        names = {"a.cwp", "b.bmp"};
        return true;
    }
    void MessageBox(int, const char*, const char*, uint32_t) override {}
    void Progress(int32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    // Messages go to a log of the fuzz folder (opened already, so it keeps that
    // name), which is the current folder for whatever else the compiler writes; the
    // image is checked in memory.
    EnterFuzzFolder();
    static const std::string logName = FuzzFolder() + "velm-fuzz-compile.log";
    std::error_code ec;
    std::filesystem::remove(logName, ec);
    std::filesystem::remove(FuzzFolder() + "compile.log", ec);

    auto sc = std::make_unique<Scenario>();
    sc->reader.SetBufferSize(int32_t(size));
    if (size)
        std::memcpy(sc->reader.GetBuffer(), data, size);
    sc->reader.Seek(0);
    sc->reader.SetLine(0);
    sc->compileLog.SetName(logName.c_str());
    sc->compileLogOpened = 1;
    QuietEnv env;
    ScriptCompiler c(*sc, env);
    c.SetWriteFiles(false);
    CompileResult r = c.Compile();
    if (r == CompileResult::Fatal)
        return 0;
    const std::vector<uint8_t>& image = c.Image();
    ScenarioProgram p;
    if (r == CompileResult::Ok && !p.Parse(image.data(), image.size()))
        __builtin_trap();
    if (!p.Parse(image.data(), image.size()))
        return 0;  // an immediate failure leaves no whole image
    std::vector<uint32_t> starts = p.InstructionStarts();
    if (starts.empty() || starts.back() != p.CodeEnd() - 1 || image[starts.back()] != 1)
        __builtin_trap();
    return 0;
}
