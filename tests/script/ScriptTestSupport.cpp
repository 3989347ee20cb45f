/*
 * Joins what a ProgramBuilder has gathered into one program image, and holds the helpers for the
 * files a test reads and writes. The image is a 12-byte header, the code, the label table and the
 * text table, in that order. The header is filled in last, because both table offsets are known
 * only once the parts before them are in place.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "platform/FileSystem.h"

std::vector<uint8_t> ProgramBuilder::Build()
{
    // Patching a copy leaves code_ unchanged, so code can still be added and Build called again.
    std::vector<uint8_t> code = code_;
    code.push_back(1);
    for (const Fixup& f : fixups) {
        uint32_t target = 0;
        // The first label of that name wins; a name with no label leaves the target at 0.
        for (const LabelDef& l : labels)
            if (l.name == f.label) { target = l.offset; break; }
        for (int i = 0; i < 4; ++i)
            code[f.at + i] = uint8_t(target >> (8 * i));
    }
    // Offsets count these 12 bytes: with no code, labels or texts, labelOff is 13 and textOff is
    // 14.
    std::vector<uint8_t> img(12, 0);
    img.insert(img.end(), code.begin(), code.end());
    uint32_t labelOff = uint32_t(img.size());
    for (const LabelDef& l : labels) {
        img.insert(img.end(), l.name.begin(), l.name.end());
        img.push_back(0);
        for (int i = 0; i < 4; ++i) img.push_back(uint8_t(l.offset >> (8 * i)));
    }
    img.push_back(0);
    uint32_t textOff = uint32_t(img.size());
    for (const std::string& t : texts) {
        img.insert(img.end(), t.begin(), t.end());
        img.push_back(0);
    }
    img.push_back(0);
    for (int i = 0; i < 4; ++i) {
        img[i] = uint8_t(labelOff >> (8 * i));
        img[4 + i] = uint8_t(textOff >> (8 * i));
    }
    return img;
}

RecordingServices::RecordingServices() : global(800), cg(600), scene(100), marks(50000) {}

int RecordingServices::Count(const std::string& prefix) const
{
    int n = 0;
    // Only the start is compared, so "SetMode 1" also counts "SetMode 10" but not "GameSetMode 1".
    for (const std::string& s : log)
        n += s.compare(0, prefix.size(), prefix) == 0;
    return n;
}

ScenarioSettings RecordingServices::Settings()
{
    ScenarioSettings s;
    s.globalFlags = global.data();
    s.cgSeenFlags = cg.data();
    s.sceneFlags = scene.data();
    s.readMarks = marks.data();
    s.skipUnreadText = skipUnread;
    return s;
}

std::string TestFolder(const std::string& name)
{
    std::filesystem::path p = std::filesystem::path(VELM_BINARY_DIR) / "test-script" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string() + "/";
}

InTestFolder::InTestFolder() : InTestFolder(TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

InTestFolder::InTestFolder(std::string folder) : previous_(platform::GetCurrentDirectory()), folder_(std::move(folder))
{
    platform::SetCurrentDirectory(folder_);
}

InTestFolder::~InTestFolder() { platform::SetCurrentDirectory(previous_); }

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A file that can't be opened gives an empty vector, just like an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}
