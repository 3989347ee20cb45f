// What the whole-program tests share: files read whole, the game folder the build lays
// out, engine names for host paths, headless runs of the program, and pixels of X
// screenshots.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace e2e {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo game folder made by the build.
inline const fs::path kBuiltGame = fs::path(VELM_BINARY_DIR) / "demo" / "game";

// An empty folder of the running test's own (ctest runs the tests in parallel processes).
inline fs::path FreshTestFolder(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / (prefix + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The engine's name for a host path: drive Z: is the root folder. Archives keep the name
// they were opened with, so it must not depend on the current folder.
inline std::string EngineName(const fs::path& p) {
    std::string name = "Z:" + p.string();
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

// Runs the game program in its folder on the headless backend with an input script and
// a log file; 0 only for a normal exit with status 0. Its stderr goes to `errors` when
// one is named.
inline int RunHeadless(const fs::path& game, const std::string& script, const fs::path& log, const std::string& args = "",
                       const fs::path& errors = {}) {
    const fs::path scriptFile = game / "input.txt";
    std::ofstream(scriptFile) << script;
    const std::string cmd = "cd '" + game.string() + "' && VELM_PLATFORM=headless VELM_HEADLESS_INPUT='" +
                            scriptFile.string() + "' VELM_HEADLESS_LOG='" + log.string() + "' ./velm " + args +
                            " > /dev/null 2>" + (errors.empty() ? std::string("&1") : "'" + errors.string() + "'");
    return std::system(cmd.c_str());
}

// The exit status of a std::system run that ended normally; -1 for a signal.
inline int ExitStatus(int status) { return (status & 0x7f) == 0 ? (status >> 8) & 0xff : -1; }

// The presents of a headless log: time, frame number and picture hash.
struct PresentLine {
    uint32_t t = 0;
    int number = 0;
    std::string hash;
};
inline std::vector<PresentLine> PresentLines(const std::string& log) {
    std::vector<PresentLine> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" present "), hash = line.find("hash=");
        if (line.rfind("t=", 0) != 0 || at == std::string::npos || hash == std::string::npos) continue;
        out.push_back({uint32_t(std::stoul(line.substr(2))), std::stoi(line.substr(at + 9)), line.substr(hash + 5)});
    }
    return out;
}
// The last present at or before t (a zero one before the first).
inline PresentLine PresentAt(const std::string& log, uint32_t t) {
    PresentLine last;
    for (const PresentLine& p : PresentLines(log))
        if (p.t <= t) last = p;
    return last;
}

// The samples of a headless run's sound capture (16-bit stereo, 44.1 kHz, interleaved).
inline std::vector<int16_t> ReadCapture(const fs::path& p) {
    const std::string wav = ReadAll(p);
    std::vector<int16_t> samples;
    if (wav.size() >= 44 && wav.compare(0, 4, "RIFF") == 0 && wav.compare(36, 4, "data") == 0) {
        samples.resize((wav.size() - 44) / 2);
        std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    }
    return samples;
}
// The loudest sample of a capture between two times in milliseconds.
inline int CapturePeak(const std::vector<int16_t>& wav, uint32_t fromMs, uint32_t toMs) {
    int peak = 0;
    for (size_t i = size_t(fromMs) * 441 / 10 * 2; i < size_t(toMs) * 441 / 10 * 2 && i < wav.size(); ++i)
        peak = std::max(peak, std::abs(int(wav[i])));
    return peak;
}

inline uint32_t Be32(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
           uint32_t(uint8_t(d[at + 3]));
}

// The 0xRRGGBB of a root-window pixel from an xwd dump (ZPixmap, least significant byte
// first); 0xFFFFFFFF outside the dump.
inline uint32_t XwdPixel(const std::string& d, int x, int y) {
    if (d.size() < 100) return 0xFFFFFFFF;
    const uint32_t header = Be32(d, 0), bitsPerPixel = Be32(d, 44), bytesPerLine = Be32(d, 48), colours = Be32(d, 76);
    const size_t at = header + colours * 12 + size_t(y) * bytesPerLine + size_t(x) * (bitsPerPixel / 8);
    if (d.size() < at + 3) return 0xFFFFFFFF;
    return uint32_t(uint8_t(d[at + 2])) << 16 | uint32_t(uint8_t(d[at + 1])) << 8 | uint8_t(d[at]);
}

}  // namespace e2e
