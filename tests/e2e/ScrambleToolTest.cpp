// The scramble tool run as a program: files scrambled one after another (in the same
// second) get keys of their own, and each decodes back to its source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "E2eSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(ScrambleTool, EachRunTakesAKeyOfItsOwn) {
    const fs::path tool = fs::path(VELM_BINARY_DIR) / "scramble";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    const fs::path dir = fs::temp_directory_path() / ("velm-scramble-" + std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string plain(300, 'a');
    std::ofstream(dir / "plain.txt", std::ios::binary) << plain;
    std::set<std::string> outputs;
    for (int i = 0; i < 3; ++i) {
        const fs::path out = dir / ("out" + std::to_string(i));
        const std::string run = "'" + tool.string() + "' encode '" + (dir / "plain.txt").string() + "' '" + out.string() + "'";
        ASSERT_EQ(std::system(run.c_str()), 0);
        const std::string scrambled = e2e::ReadAll(out);
        ASSERT_EQ(scrambled.size(), plain.size() + 20);
        outputs.insert(scrambled);
        const fs::path back = dir / ("back" + std::to_string(i));
        const std::string decode = "'" + tool.string() + "' decode '" + out.string() + "' '" + back.string() + "'";
        ASSERT_EQ(std::system(decode.c_str()), 0);
        EXPECT_EQ(e2e::ReadAll(back), plain);
    }
    EXPECT_EQ(outputs.size(), 3u);
    fs::remove_all(dir);
}

}  // namespace
