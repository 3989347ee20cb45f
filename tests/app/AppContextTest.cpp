/*
 * Tests how AppContext starts up, finds its archives and disc, and loads pictures. The tests build
 * a small program folder and a disc folder on the real file system, while drives, windows and
 * message boxes come from the headless backend. One-pixel bitmaps of distinct colours serve as
 * pictures, so the pixel that arrives tells which file or archive entry was read. The archives
 * must be in place before Start, since what it finds decides between archive and loose mode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/AppTexts.h"
#include "app/Screen.h"
#include "engine/MemoryFile.h"
#include "engine/DrawingSurface.h"
#include "engine/PackArchive.h"
#include "engine/Presenter.h"
#include "engine/Surface.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Volumes.h"
#include "platform/headless/Headless.h"

namespace {

namespace fs = std::filesystem;
namespace hl = platform::headless;

// A 1x1 24-bit BMP of the colour 0x00RRGGBB; the image reader takes it under either name.
std::string Bmp(uint32_t rgb) {
    // 54 bytes are the file header of 14 and the info header of 40; fields not set below stay 0.
    std::string b(54, '\0');
    // Writes the low n bytes of v in little-endian order, so put(2, 57, 4) stores 39 00 00 00.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, 57, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 1, 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // BMP stores blue first: 0xFF0000 becomes 00 00 FF.
    b += char(rgb & 0xFF);
    b += char((rgb >> 8) & 0xFF);
    b += char((rgb >> 16) & 0xFF);
    return b;
}

void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

void WriteArchive(const fs::path& p, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(p.parent_path());
    PackArchive pack;
    ASSERT_EQ(pack.BeginBuild(int32_t(entries.size())), 0);
    // All the MemoryFile objects are made at once, since a growing vector would move them and
    // leave the addresses given to the pack pointing nowhere.
    std::vector<MemoryFile> files(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        files[i].SetBufferSize(int32_t(entries[i].second.size()));
        std::memcpy(files[i].GetBuffer(), entries[i].second.data(), entries[i].second.size());
        ASSERT_EQ(pack.AddMemory(entries[i].first.c_str(), &files[i]), 0);
    }
    ASSERT_EQ(pack.WriteArchive(p.string().c_str()), 0);
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080;

struct AppContextFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
        hl::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(VELM_BINARY_DIR) / "app_tmp" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root);
        game = root / "game";
        disc = root / "disc";
        fs::create_directories(game / "cg");
        fs::create_directories(disc / "setup" / "cg");
        platform::SetProgramFolderForTest(game.string() + "/");
        platform::ClearDiscsForTest();
    }
    void TearDown() override {
        platform::ClearDiscsForTest();
        platform::SetProgramFolderForTest("");
        hl::Reset();
    }
    // The default label is the one Init gives ctx.discLabel, so this drive is taken as the game's
    // disc.
    void UseDisc(const char* label = "PLUVINEK") {
        platform::DriveInfo d;
        d.letter = 'D';
        d.type = platform::DRIVE_CDROM;
        d.root = disc.string();
        d.label = label;
        platform::SetDiscsForTest({d});
    }
    // Init and a display, as start-up makes them.
    void Start(AppContext& ctx) {
        // These tests need no screens, and Init accepts a factory that returns null.
        ctx.SetScreenFactory([](ScreenIndex) -> Screen* { return nullptr; });
        ASSERT_EQ(ctx.Init(nullptr, nullptr, "0", 1), 1);
        // Init comes first because the window title is taken from ctx.caption, and InitDisplay
        // needs the finished window.
        window = platform::CreateMainWindow(ctx.caption.c_str(), platform::DefWindowProc);
        ASSERT_NE(window, 0u);
        ASSERT_EQ(ctx.InitDisplay(window, 800, 600), 1);
    }
    // Loads into a fresh surface: 0x00RRGGBB of its first pixel, or -1 when it is empty.
    int64_t Load(AppContext& ctx, const char* name, int32_t* result) {
        Surface* s = ctx.presenter->CreateSurface(kSurfaceKindMemory);
        *result = ctx.LoadImage(s, name);
        // The value is 64 bits wide so that -1 can't be mistaken for a colour; the mask below
        // drops the pixel's top byte.
        int64_t pixel = -1;
        if (s->GetWidth() > 0) {
            const auto* p = static_cast<const uint32_t*>(s->LockPixels());
            pixel = p ? int64_t(p[0] & 0xFFFFFF) : -1;
            s->UnlockPixels();
        }
        ctx.presenter->ReleaseSurface(s);
        return pixel;
    }

    fs::path root, game, disc;
    platform::WindowHandle window = 0;
};

std::string MissingText(const char* name) {
    return std::string(kTextMissingImageHead) + name + kTextMissingImageTail;
}

// Runs the same three loads, an archive entry, a loose file and an absent name, against each state
// of the archive. The disc's copy is blue and the program folder's red, so the colour shows which
// was opened. In these cases missing pictures raise a box only in loose mode.
TEST_F(AppContextFixture, ImageLocationMatrix) {
    enum Where { ProgramFolder, DiscOnly, Corrupt, Absent };
    struct Case {
        const char* what;
        Where where;
        bool loose;           // looseImages afterwards
        int32_t entry, looseOnly, missing;   // LoadImage results
        int64_t entryPixel;
        std::vector<std::string> boxes;      // texts, in order
    };
    const Case cases[] = {
        {"archive in the program folder", ProgramFolder, false, 1, 1, 0, kRed, {}},
        {"archive only on the disc", DiscOnly, false, 1, 1, 0, kBlue, {}},
        {"corrupt archive", Corrupt, true, 0, 1, 0, -1, {MissingText("entry"), MissingText("missing")}},
        {"no archive", Absent, true, 0, 1, 0, -1, {MissingText("entry"), MissingText("missing")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hl::Reset();
        fs::remove(game / "cg" / "tovu_gra.pck");
        fs::remove(disc / "setup" / "cg" / "tovu_gra.pck");
        Write(game / "cg" / "loose.cwp", Bmp(kGreen));
        UseDisc();
        WriteArchive(disc / "setup" / "cg" / "tovu_gra.pck", {{"entry.cwp", Bmp(kBlue)}});
        if (c.where == ProgramFolder)
            WriteArchive(game / "cg" / "tovu_gra.pck", {{"entry.cwp", Bmp(kRed)}});
        if (c.where == Corrupt)
            Write(game / "cg" / "tovu_gra.pck", std::string("\xFF\xFF\xFF\x7F garbage", 12));
        // Taking the drive away keeps the disc's good archive from standing in for the corrupt or
        // absent one.
        if (c.where == Absent || c.where == Corrupt)
            platform::ClearDiscsForTest();

        AppContext ctx;
        Start(ctx);
        EXPECT_EQ(ctx.looseImages, c.loose ? 1 : 0);
        int32_t r = -1;
        EXPECT_EQ(Load(ctx, "entry", &r), c.entryPixel);
        EXPECT_EQ(r, c.entry);
        EXPECT_EQ(Load(ctx, "loose", &r), int64_t(kGreen));
        EXPECT_EQ(r, c.looseOnly);
        EXPECT_EQ(Load(ctx, "missing", &r), -1);
        EXPECT_EQ(r, c.missing);
        std::vector<std::string> texts;
        // The boxes must come in the order of the loads and have no owner, even though a window is
        // open.
        for (const hl::BoxRecord& b : hl::MessageBoxes()) {
            texts.push_back(b.text);
            EXPECT_EQ(b.owner, 0u);
            EXPECT_EQ(b.caption, kTextCaption);
            EXPECT_EQ(b.flags, platform::MB_ICONWARNING);
        }
        EXPECT_EQ(texts, c.boxes);
        ctx.Release();
        platform::DestroyWindow(window);
    }
}

// An archive cut short inside its last entry still serves the pictures before it; the lost
// one is refused with the missing-image box, a name it never had stays silent.
TEST_F(AppContextFixture, CutArchiveServesItsIntactPictures) {
    const fs::path pck = game / "cg" / "tovu_gra.pck";
    WriteArchive(pck, {{"first.cwp", Bmp(kRed)}, {"second.cwp", Bmp(kBlue)}, {"last.cwp", Bmp(kGreen)}});
    fs::resize_file(pck, fs::file_size(pck) - 7);
    AppContext ctx;
    Start(ctx);
    // A cut archive is still accepted, so the context stays in archive mode.
    EXPECT_EQ(ctx.looseImages, 0);
    int32_t r = 0;
    EXPECT_EQ(Load(ctx, "first", &r), int64_t(kRed));
    EXPECT_EQ(r, 1);
    // Entry names match without regard to case.
    EXPECT_EQ(Load(ctx, "SECOND", &r), int64_t(kBlue));
    EXPECT_EQ(ctx.ImageExists("second"), 1);
    // ImageExists answers 0 for the entry whose data is cut, though the archive still knows its
    // name, and it shows no box.
    EXPECT_EQ(ctx.ImageExists("last"), 0);
    EXPECT_TRUE(hl::MessageBoxes().empty());
    EXPECT_EQ(Load(ctx, "last", &r), -1);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Load(ctx, "never", &r), -1);
    // Two loads failed but one box appeared: the lost entry is reported, the unknown name is not.
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_EQ(hl::MessageBoxes()[0].text, MissingText("last"));
    EXPECT_EQ(hl::MessageBoxes()[0].flags, platform::MB_ICONWARNING);
    // A loose file of the lost entry's name stands in for it, without a box.
    Write(game / "cg" / "last.bmp", Bmp(kGrey));
    EXPECT_EQ(Load(ctx, "last", &r), int64_t(kGrey));
    EXPECT_EQ(hl::MessageBoxes().size(), 1u);
    ctx.Release();
    platform::DestroyWindow(window);
}

// The same two files give different pictures: loose mode prefers .cwp and returns green, while
// archive mode falls back to .bmp first and returns red.
TEST_F(AppContextFixture, CandidateOrdersDifferBetweenLooseAndArchiveMode) {
    Write(game / "cg" / "both.bmp", Bmp(kRed));
    Write(game / "cg" / "both.cwp", Bmp(kGreen));
    Write(game / "cg" / "bmponly.bmp", Bmp(kGrey));
    int32_t r = 0;
    {
        AppContext loose;
        Start(loose);
        ASSERT_EQ(loose.looseImages, 1);
        EXPECT_EQ(Load(loose, "both", &r), int64_t(kGreen));
        EXPECT_EQ(loose.ImageExists("both"), 1);
        EXPECT_EQ(loose.ImageExists("bmponly"), 1);
        EXPECT_EQ(loose.ImageExists("nothing"), 0);
        EXPECT_EQ(loose.ImageExists(nullptr), 0);
        loose.Release();
        platform::DestroyWindow(window);
    }
    hl::Reset();
    // The name "both" is not in the archive, so its load has to fall back to the loose files.
    WriteArchive(game / "cg" / "tovu_gra.pck", {{"entry.cwp", Bmp(kBlue)}, {"bad.cwp", "not a picture"}});
    AppContext archive;
    Start(archive);
    ASSERT_EQ(archive.looseImages, 0);
    EXPECT_EQ(Load(archive, "both", &r), int64_t(kRed));
    EXPECT_EQ(r, 1);
    // Only the archive answers whether an image exists.
    EXPECT_EQ(archive.ImageExists("both"), 0);
    EXPECT_EQ(archive.ImageExists("ENTRY"), 1);
    // A damaged entry fails and leaves the surface empty.
    EXPECT_EQ(Load(archive, "bad", &r), -1);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(hl::MessageBoxes().empty());
    EXPECT_EQ(archive.LoadImage(nullptr, "entry"), 0);
}

TEST_F(AppContextFixture, InitSetsNamesAndCaption) {
    AppContext ctx;
    Start(ctx);
    EXPECT_STREQ(ctx.caption.c_str(), kTextCaption);
    EXPECT_STREQ(ctx.discLabel.c_str(), "PLUVINEK");
    EXPECT_STREQ(ctx.waveArchiveName, "tovu_wave.pck");
    EXPECT_STREQ(ctx.imageArchiveName, "tovu_gra.pck");
    EXPECT_STREQ(ctx.saveFileName, "tovu_save.sav");
    EXPECT_STREQ(ctx.commandLine, "0");
    EXPECT_EQ(ctx.currentScreen, 0);
    const std::string folder = ctx.programFolder.c_str();
    ASSERT_FALSE(folder.empty());
    // File names are appended directly to the folder, so it must end in a separator of either
    // kind.
    EXPECT_TRUE(folder.back() == '\\' || folder.back() == '/');
    // Appending x and normalising both sides compares the paths whichever separator they use, and
    // shows that imageFolder ends in one.
    EXPECT_EQ(platform::NativePath(std::string(ctx.imageFolder.c_str()) + "x"),
              platform::NativePath(folder + "cg\\x"));
}

TEST_F(AppContextFixture, InitCreatesAndResetsScreensInOrder) {
    // Static because member functions of a local class can't use the test's automatic variables.
    static std::vector<int>* order;
    std::vector<int> log;
    order = &log;
    struct Counting : Screen {
        explicit Counting(int i) : index(i) {}
        // Adding 100 tells a reset from a creation: screen 3 logs 3 when created and 103 when
        // reset.
        void Reset() override { order->push_back(100 + index); }
        void Release() override {}
        int32_t Run() override { return 0; }
        int index;
    };
    AppContext ctx;
    ctx.SetScreenFactory([](ScreenIndex i) -> Screen* {
        order->push_back(i);
        return i == 4 ? nullptr : new Counting(i);
    });
    ctx.Init(nullptr, nullptr, "", 1);
    // Each screen is reset before the next is created. Index 4 covers a null screen: the factory
    // is asked for it, and no 104 follows.
    EXPECT_EQ(log, (std::vector<int>{0, 100, 1, 101, 2, 102, 3, 103, 4, 5, 105, 6, 106, 7, 107, 8, 108}));
    EXPECT_EQ(ctx.GetScreen(4), nullptr);
    // The factory was asked for 0 to 8, so 9 lies past the end and gives null.
    EXPECT_EQ(ctx.GetScreen(9), nullptr);
    ctx.Release();
    for (Screen* s : ctx.screens)
        EXPECT_EQ(s, nullptr);
}

TEST_F(AppContextFixture, DisplayByDesktopDepth) {
    struct Case {
        int32_t bpp;
        int32_t colourDepth, antiAlias, boxes;
    };
    // Below 24 bits the context works at 16, without smoothed text and with a warning; 24 and 32
    // both give 24.
    const Case cases[] = {{8, 16, 0, 1}, {15, 16, 0, 1}, {16, 16, 0, 1}, {24, 24, 1, 0}, {32, 24, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        hl::Reset();
        hl::SetDesktopMode({1920, 1080, c.bpp, 60});
        AppContext ctx;
        Start(ctx);
        EXPECT_EQ(ctx.colourDepth, c.colourDepth);
        EXPECT_EQ(ctx.antiAliasText, c.antiAlias);
        EXPECT_EQ(ctx.presenter->GetDescriptor().bitsPerPixel, c.colourDepth == 16 ? 16 : 24);
        EXPECT_EQ(ctx.backBuffer, ctx.presenter->GetPrimarySurface());
        ASSERT_NE(ctx.workSurface, nullptr);
        EXPECT_EQ(ctx.workSurface->GetWidth(), 800);
        EXPECT_EQ(ctx.workSurface->GetHeight(), 600);
        ASSERT_EQ(int32_t(hl::MessageBoxes().size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(hl::MessageBoxes()[0].text, kTextLowColourWarning);
            // This box belongs to the window, unlike the missing-image boxes, which have no owner.
            EXPECT_EQ(hl::MessageBoxes()[0].owner, window);
            EXPECT_EQ(hl::MessageBoxes()[0].flags, platform::MB_ICONWARNING);
        }
        // A missing window or a zero size is refused with 0, here on a context that already has a
        // display.
        EXPECT_EQ(ctx.InitDisplay(0, 800, 600), 0);
        EXPECT_EQ(ctx.InitDisplay(window, 0, 600), 0);
        EXPECT_EQ(ctx.InitDisplay(window, 800, 0), 0);
        ctx.Release();
        platform::DestroyWindow(window);
    }
}

TEST_F(AppContextFixture, FindDisc) {
    // The drives share one root, so only type, label and order can decide between them.
    auto drive = [&](char letter, uint32_t type, const char* label) {
        platform::DriveInfo d;
        d.letter = letter;
        d.type = type;
        d.root = disc.string();
        d.label = label;
        return d;
    };
    AppContext ctx;
    // FindDisc needs only the label, so Init is not called.
    ctx.discLabel.Assign("PLUVINEK");
    struct Case {
        const char* what;
        std::vector<platform::DriveInfo> drives;
        char letter;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"label in other case", {drive('E', platform::DRIVE_CDROM, "pluvinek")}, 'e'},
        {"fixed drive skipped", {drive('D', platform::DRIVE_FIXED, "PLUVINEK"), drive('F', platform::DRIVE_CDROM, "PLUVINEK")}, 'f'},
        {"first of two wins", {drive('G', platform::DRIVE_CDROM, "PLUVINEK"), drive('H', platform::DRIVE_CDROM, "PLUVINEK")}, 'g'},
        {"other label", {drive('D', platform::DRIVE_CDROM, "OTHER")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SetDiscsForTest(c.drives);
        // The letter comes back in lower case, and 0 means no disc; DiscPath then gives an empty
        // path.
        EXPECT_EQ(ctx.FindDisc(), c.letter);
        EXPECT_EQ(ctx.DiscPath("cg", "x").empty(), c.letter == 0);
    }
}

} // namespace

namespace {

// InitSound looks in the program folder, then on the disc, and otherwise turns loose sounds on.
// The files hold a plain word and no archive, so being there is enough for a path to be chosen. A
// corrupt image archive, by contrast, leads to loose mode.
TEST_F(AppContextFixture, WaveArchiveLocation) {
    enum Where { ProgramFolder, DiscOnly, Nowhere };
    struct Case {
        const char* what;
        Where where;
        int32_t loose;
        const char* path;  // expected archive, relative to the fixture root; "" none
    };
    const Case cases[] = {
        {"program folder first", ProgramFolder, 0, "game/voice/tovu_wave.pck"},
        {"then the disc", DiscOnly, 0, "disc/setup/voice/tovu_wave.pck"},
        {"else loose sounds", Nowhere, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game / "voice");
        fs::remove_all(disc / "setup" / "voice");
        UseDisc("pluvinek");
        Write(disc / "setup" / "voice" / "tovu_wave.pck", "disc");
        if (c.where == ProgramFolder)
            Write(game / "voice" / "tovu_wave.pck", "here");
        if (c.where == Nowhere)
            platform::ClearDiscsForTest();
        AppContext ctx;
        ctx.SetScreenFactory([](ScreenIndex) -> Screen* { return nullptr; });
        // Init fills in the folder and label that the search works with, so it has to run before
        // InitSound.
        ctx.Init(nullptr, nullptr, "", 1);
        ctx.InitSound();
        EXPECT_EQ(ctx.looseSounds, c.loose);
        if (*c.path)
            EXPECT_EQ(platform::NativePath(ctx.waveArchivePath.c_str()), (root / c.path).string());
        else
            EXPECT_EQ(ctx.waveArchivePath.GetLength(), 0);
        // The voice folder is the program folder's own, also when the archive was found on the
        // disc.
        EXPECT_EQ(platform::NativePath(std::string(ctx.voiceFolder.c_str()) + "x"), (game / "voice" / "x").string());
    }
}

} // namespace
