#pragma once
// A compile in a folder of its own, with a recording environment.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "script/Scenario.h"
#include "script/ScriptCompiler.h"
#include "script/compiler/CompileEnv.h"

class FakeCompileEnv : public CompileEnv {
public:
    std::set<std::string> images;       // names that exist
    std::set<std::string> systemParts;
    bool folderExists = true;
    std::vector<std::string> folder;    // the cg folder's file names
    std::vector<std::string> boxes;     // "owner|text|caption"
    std::vector<int32_t> progress;
    bool ImageExists(const char* name) override { return images.count(name) > 0; }
    bool IsSystemPartsFile(const char* name) override { return systemParts.count(name) > 0; }
    bool ListImageFolder(std::vector<std::string>& names) override
    {
        names = folder;
        return folderExists;
    }
    void MessageBox(int owner, const char* text, const char* caption, uint32_t) override
    {
        boxes.push_back(std::to_string(owner) + "|" + text + "|" + (caption ? caption : "(window)"));
    }
    void Progress(int32_t line) override { progress.push_back(line); }
};

struct CompileRun {
    CompileResult result = CompileResult::Ok;
    std::vector<uint8_t> image;           // the plain image built
    std::vector<LineMapRecord> lineMap;
    std::vector<std::string> texts;
    int headerMode = 0;
    // The code between offset 12 and the end mark, as hex "4C 00 ...".
    std::string Code() const;
    uint32_t LabelTable() const;
    uint32_t TextTable() const;
};

// Runs the compiler in a fresh current folder (restored afterwards), so the output
// files of one compile can be inspected.
class CompilerFixture {
public:
    explicit CompilerFixture(const std::string& name);
    ~CompilerFixture();
    // The source is UTF-8 and compiled as Shift-JIS.
    CompileRun Compile(const std::string& utf8Source);
    CompileRun CompileBytes(const std::string& sjisSource);
    std::string Log() const;          // "compile.log" converted to UTF-8 ("" when missing)
    std::string LogBytes() const;
    bool Exists(const char* file) const;
    std::vector<uint8_t> File(const char* file) const;

    Scenario scenario;
    FakeCompileEnv env;
    std::filesystem::path dir;

private:
    std::filesystem::path previous_;
};

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t to);
std::string Sj(const std::string& utf8);
