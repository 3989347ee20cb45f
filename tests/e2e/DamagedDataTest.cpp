// The game with one damaged file at a time (cut in half, bytes flipped, emptied, or
// replaced by a file of another type): it tells the player or falls back and plays on,
// or ends cleanly, never crashes or hangs, and never loses the player's saves or
// settings: a damaged save or settings file is kept whole beside the new one, and the
// player told so once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/MemoryFile.h"
#include "engine/StreamScrambler.h"
#include "platform/Sjis.h"
#include "script/SaveData.h"
#include "script/SaveRecord.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

// Music, a picture and a voice from the archives, a movie, a persistent flag and a save,
// then back to the title.
const char kStory[] =
    "CompileLevel 2\r\n"
    "MusicPlay 2\r\n"
    "CgFull bg_yard\r\n"
    "Effect 20\r\n"
    "wmin0001\xE3\x83\x9F\xE3\x83\x8A\xE3\x80\x8C\xE3\x81\x8A\xE3\x81\xAF\xE3\x82\x88\xE3\x81\x86\xE3\x80\x82\xE3\x80\x8D\r\n"
    "Movie dusk.mpg\r\n"
    "FlagSet g1 1\r\n"
    "AutoSave 5\r\n"
    "\xE3\x81\x8A\xE3\x82\x8F\xE3\x82\x8A\xE3\x80\x82\r\n"
    "Program 0 0\r\n";

// New game from the title (shown at once: no logo movie), clicks through the story, then
// the title's quit box and Yes.
std::string Input() {
    std::string s = "300 move 480 40\n+200 click left 480 40\n";
    for (int i = 0; i < 10; ++i) s += "+400 click left 400 300\n";
    s += "+2000 press ESCAPE\n+300 press LEFT\n+200 press RETURN\n+4000 move 1 1\n";
    return s;
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

enum class Damage { Cut, Flipped, Empty, OtherType };
const char* Name(Damage d) {
    switch (d) {
    case Damage::Cut: return "cut in half";
    case Damage::Flipped: return "bytes flipped";
    case Damage::Empty: return "empty";
    default: return "another type";
    }
}

std::string Damaged(const std::string& good, Damage d, const std::string& other) {
    std::string b = good;
    switch (d) {
    case Damage::Cut: b.resize(b.size() / 2); break;
    case Damage::Flipped:
        for (int k = 0; k < 16 && !b.empty(); ++k) b[b.size() * size_t(k) / 16] ^= char(0xA5);
        break;
    case Damage::Empty: b.clear(); break;
    case Damage::OtherType: b = other; break;
    }
    return b;
}

// The used flags and titles of the save file's slots; empty when it does not decode.
std::string SlotSummary(const fs::path& p) {
    MemoryFile file, plain;
    StreamScrambler scrambler;
    if (file.LoadFromFile(EngineName(p).c_str(), 0) != 0 || scrambler.DecodeFile(&file, &plain) != 0 ||
        size_t(plain.GetBufferSize()) != kSaveFilePlainSize)
        return std::string();
    std::string out;
    const auto* slots = reinterpret_cast<const SaveRecord*>(plain.GetBuffer());
    for (int i = 0; i < kSaveSlotCount; ++i)
        if (slots[i].used == 1) out += std::to_string(i) + ":" + slots[i].title + " ";
    return out;
}

struct Outcome {
    int status = -1;
    bool boxShown = false;
    bool saved = false;  // the story reached its save
    std::string log;
};

Outcome Play(const fs::path& game) {
    Outcome o;
    // The folders share their files as hard links: what a run writes in place must be
    // a file of its own.
    for (const char* own : {"status", "out.txt", "run.log"}) fs::remove(game / own);
    const std::string cmd = "cd '" + game.string() + "' && timeout -s KILL 120 env VELM_PLATFORM=headless VELM_HEADLESS_INPUT=input.txt "
                            "VELM_HEADLESS_LOG=run.log ./velm 0 > out.txt 2>&1; echo $? > status";
    std::system(cmd.c_str());
    o.status = std::atoi(ReadAll(game / "status").c_str());
    o.log = ReadAll(game / "run.log");
    o.boxShown = o.log.find(" messagebox ") != std::string::npos;
    o.saved = SlotSummary(game / "tovu_save.sav").find("5:") != std::string::npos;
    return o;
}

struct DamagedData : ::testing::Test {
    static void SetUpTestSuite() {
        ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
        root = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "damaged_data";
        fs::remove_all(root);
        base = root / "base";
        fs::create_directories(base);
        for (const char* part : {"velm", "tovu_define.txt", "cg", "voice", "bgm", "movie"})
            fs::copy(kBuiltGame / part, base / part, fs::copy_options::recursive);
        fs::remove(base / "movie" / "logo.mpg");
        Write(base / "tovu_sce.txt", platform::Utf8ToSjis(kStory));
        // The compiled files, then the sources away: the game plays what was compiled.
        ASSERT_EQ(std::system(("cd '" + base.string() + "' && VELM_PLATFORM=headless ./velm 2 >/dev/null 2>&1").c_str()), 0);
        fs::remove(base / "tovu_sce.txt");
        fs::remove(base / "tovu_define.txt");
        fs::remove(base / "compile.log");
        ASSERT_TRUE(fs::exists(base / "tovu_sce.dat"));
        // The player's three games: slots 0 to 2.
        SaveData save;
        save.SetFolder(base.string() + "/");
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(save.SaveToSlot(i), 1);
        }
        Write(base / "input.txt", Input());
        const std::string threeGames = ReadAll(base / "tovu_save.sav");
        // One whole road: the settings file is made, the story saves, the other games stay.
        const Outcome first = Play(base);
        ASSERT_EQ(first.status, 0) << first.log.substr(0, 2000);
        ASSERT_TRUE(first.saved);
        ASSERT_FALSE(first.boxShown);
        // Back to the three games, so each case shows whether its story reached the save.
        fs::remove(base / "tovu_save.sav");
        Write(base / "tovu_save.sav", threeGames);
        fs::remove(base / "run.log");
        fs::remove(base / "out.txt");
        ASSERT_TRUE(fs::exists(base / "tovu_system.dat"));
    }

    static fs::path root, base;
};
fs::path DamagedData::root, DamagedData::base;

// A copy of the base game that shares its unchanged files (the game replaces the files it
// writes, never writes into them).
fs::path CopyGame(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::recursive_directory_iterator(from)) {
        const fs::path rel = fs::relative(e.path(), from);
        if (e.is_directory()) fs::create_directories(to / rel);
        else fs::create_hard_link(e.path(), to / rel);
    }
    return to;
}

TEST_F(DamagedData, EachDamagedFileIsToldOrPassedOverAndNoSaveIsLost) {
    struct Case {
        const char* file;
        bool fatal;  // the game cannot play without it: it says so and ends at once
    } cases[] = {
        {"cg/tovu_gra.pck", false}, {"voice/tovu_wave.pck", false}, {"bgm/02.eog", false}, {"movie/dusk.mpg", false},
        {"tovu_sce.dat", true},     {"tovu_define.dat", false},     {"tovu_system.dat", false}, {"tovu_save.sav", false},
    };
    const std::string wav = ReadAll(base / "bgm" / "04.wav"), mpg = ReadAll(base / "movie" / "dusk.mpg");
    const std::string goodSlots = SlotSummary(base / "tovu_save.sav");
    ASSERT_NE(goodSlots.find("0:"), std::string::npos);

    struct Job {
        std::string name;
        fs::path game;
        const Case* c;
        std::string damaged;
        Outcome out;
    };
    std::vector<Job> jobs;
    int n = 0;
    for (const Case& c : cases)
        for (Damage d : {Damage::Cut, Damage::Flipped, Damage::Empty, Damage::OtherType}) {
            Job j;
            j.name = std::string(c.file) + ", " + Name(d);
            j.game = CopyGame(base, root / ("case" + std::to_string(n++)));
            j.c = &c;
            const std::string good = ReadAll(base / c.file);
            j.damaged = Damaged(good, d, std::string(c.file).find(".eog") != std::string::npos ? mpg : wav);
            fs::remove(j.game / c.file);
            Write(j.game / c.file, j.damaged);
            jobs.push_back(std::move(j));
        }
    // Four at a time.
    for (size_t at = 0; at < jobs.size(); at += 4) {
        std::vector<std::thread> running;
        for (size_t k = at; k < jobs.size() && k < at + 4; ++k) running.emplace_back([&, k] { jobs[k].out = Play(jobs[k].game); });
        for (std::thread& t : running) t.join();
    }

    for (const Job& j : jobs) {
        SCOPED_TRACE(j.name);
        const Outcome& o = j.out;
        std::printf("%-36s status %3d  box %-3s  played to its save %s\n", j.name.c_str(), o.status, o.boxShown ? "yes" : "no",
                    o.saved ? "yes" : "no");
        EXPECT_LT(o.status, 124) << "crashed or hung: " << o.status;  // 124 and up: killed or signalled
        if (j.c->fatal) {
            // Said in a box and by the exit status, never a silent end.
            EXPECT_EQ(o.status, 1);
            EXPECT_TRUE(o.boxShown);
            EXPECT_FALSE(o.saved);
        } else {
            EXPECT_NE(o.log.find("window destroy"), std::string::npos) << "the game did not end by itself";
            EXPECT_EQ(o.status, 0);
            EXPECT_TRUE(o.saved) << "the story played on to its save";
        }
        // The player's games: still in the save file, or (when it was the damaged one) kept
        // whole beside it before anything was written, and the player told once.
        const std::string now = SlotSummary(j.game / "tovu_save.sav");
        const std::string file = j.c->file;
        if (file == "tovu_save.sav" || file == "tovu_system.dat") {
            const fs::path kept = j.game / (file + ".damaged");
            EXPECT_TRUE(fs::exists(kept)) << "the damaged file is not kept";
            EXPECT_EQ(ReadAll(kept), j.damaged) << "the damaged file is not kept whole";
            EXPECT_FALSE(fs::exists(j.game / (file + ".damaged2")));
            size_t told = 0;
            for (size_t at = o.log.find(" messagebox "); at != std::string::npos; at = o.log.find(" messagebox ", at + 1))
                told += o.log.substr(at, o.log.find('\n', at) - at).find(file + ".damaged") != std::string::npos;
            EXPECT_EQ(told, 1u) << "the player is told once where the damaged file is kept";
        }
        if (file != "tovu_save.sav") {
            EXPECT_EQ(now.substr(0, goodSlots.size()), goodSlots);
        }
    }
}

}  // namespace
