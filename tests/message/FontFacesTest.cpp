/*
 * Checks which fonts enter the face table, how names are fitted to their fixed field, and how a
 * MessageWindow reads its font settings and chooses faces. The fixture makes an empty folder both
 * the program folder and the current directory, so that fonttype.txt and fontlist.log of different
 * tests stay apart. The enumeration filter test works on the global g_FontFaceCount and sets it to
 * 0 before and after.
 */
#include <filesystem>
#include <fstream>

#include "MessageTestSupport.h"
#include "message/FontFaceNames.h"
#include "platform/FileSystem.h"

namespace {

class FontFacesTest : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        // A folder per test: ctest runs the tests of this fixture in parallel processes.
        dir = std::filesystem::path(VELM_BINARY_DIR) /
              (std::string("message_fonts_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        host.programFolder = platform::WindowsPathFromNative(dir.string()) + "\\";
        savedCwd = platform::GetCurrentDirectory();
        platform::SetCurrentDirectory(platform::WindowsPathFromNative(dir.string()));
    }
    void TearDown() override {
        platform::SetCurrentDirectory(savedCwd);
        MessageTest::TearDown();
    }
    void WriteFontType(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the window reads it.
        std::ofstream(dir / "fonttype.txt", std::ios::binary) << text;
    }
    std::filesystem::path dir;
    std::string savedCwd;
};

} // namespace

TEST(FontFaceNames, TheEnumerationFilter) {
    g_FontFaceCount = 0;
    struct Case {
        const char* name;
        uint32_t type;
        bool kept;
    } cases[] = {
        {"@Vert", 4, false}, {"$X", 4, false},   {"&X", 4, false},     {"Symbol", 4, false},
        {"SYMBOL", 4, false}, {"Raster", 1, false}, {"Device", 2, false}, {"Serif", 4, true},
        {"Symbols", 4, true},
    };
    int kept = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(EnumInstalledFontsProc(c.name, c.type), 1);
        kept += c.kept;
        EXPECT_EQ(g_FontFaceCount, kept) << c.name;
    }
    EXPECT_EQ(IsFontInstalled("serif"), 1);
    EXPECT_EQ(IsFontInstalled("Symbol"), 0);
    g_FontFaceCount = 0;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(EnumInstalledFontsProc(("F" + std::to_string(i)).c_str(), 4), 1);
    // At 1000 faces the table is full: the callback returns 0, which ends an enumeration, and the
    // count stays.
    EXPECT_EQ(EnumInstalledFontsProc("F1000", 4), 0);
    EXPECT_EQ(g_FontFaceCount, 1000);
    g_FontFaceCount = 0;
}

TEST(FontFaceNames, FaceNamesFitTheirFieldWholeCharacters) {
    char field[32];
    std::string name(40, 'a');
    CopyFaceName(field, name.c_str());
    EXPECT_EQ(std::strlen(field), 31u);
    std::string wide;
    for (int i = 0; i < 20; ++i) wide += "\x82\xA0";
    CopyFaceName(field, wide.c_str());
    // Twenty two-byte characters are 40 bytes. The field has room for 31 and the terminator, but
    // byte 31 would be half a character, so 15 whole ones, 30 bytes, are kept.
    EXPECT_EQ(std::strlen(field), 30u);
}

TEST_F(FontFacesTest, FontTypeFileTable) {
    // After the name come the anti-alias value and the size, parted by spaces or commas. 1 and 257
    // turn anti-aliasing on, 2 does not. Size 300 becomes 300 - 256 = 44, and 0 or no size leaves
    // 20. An unknown name leaves the default face.
    struct Case {
        std::string file;
        int32_t size;
        int32_t antiAlias;
        std::string face0;
    } cases[] = {
        {"", 20, 0, S("ＭＳ ゴシック")},
        {std::string("\"") + S("ＭＳ 明朝") + "\" 1 0", 20, 1, S("ＭＳ 明朝")},
        {"Nowhere 2 300", 44, 0, S("ＭＳ ゴシック")},
        {std::string("\"") + S("ｍｓ 明朝") + "\",257,24", 24, 1, S("ＭＳ ゴシック")},  // full-width letters do not fold
        {"x", 20, 0, S("ＭＳ ゴシック")},
    };
    for (const Case& c : cases) {
        // A new window, a cleared host flag and a removed file keep a case from inheriting the
        // settings of the one before.
        window = std::make_unique<MessageWindow>();
        window->SetHost(&host);
        host.antiAlias = 0;
        std::filesystem::remove(dir / "fonttype.txt");
        if (!c.file.empty()) WriteFontType(c.file);
        window->ReadFontSettings();
        EXPECT_EQ(window->defaultSize, c.size) << c.file;
        EXPECT_EQ(window->currentSize, c.size) << c.file;
        EXPECT_EQ(window->textFont.height, c.size) << c.file;
        EXPECT_EQ(host.antiAlias, c.antiAlias) << c.file;
        EXPECT_STREQ(window->faces[0].c_str(), c.face0.c_str()) << c.file;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "fontlist.log"));
}

TEST_F(FontFacesTest, TheFaceListLogReplacesAnOldOne) {
    std::ofstream(dir / "fontlist.log") << "old old old old old old";
    // The fourth field, 1, asks for the face list log; the files in the table above lack that
    // field and so leave no log.
    WriteFontType("none 0 0 1");
    window->ReadFontSettings();
    std::ifstream in(dir / "fontlist.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, std::string(S("ＭＳ ゴシック")) + "\r\n" + S("ＭＳ 明朝") + "\r\n");
}

TEST_F(FontFacesTest, AddFaceAndSelection) {
    window->ReadFontSettings();
    // AddFace returns the new count, not the index. A font that is not installed still takes a
    // slot, filled with the default face.
    EXPECT_EQ(window->AddFace(S("ＭＳ 明朝")), 2);
    EXPECT_EQ(window->AddFace("Missing"), 3);
    EXPECT_STREQ(window->faces[2].c_str(), S("ＭＳ ゴシック"));
    // "@l" picks a face of the table; a number outside it leaves the face.
    window->LayoutText("a@l01b@l07c", -1);
    ASSERT_EQ(window->Runs().size(), 3u);
    EXPECT_STREQ(window->Runs()[0].font.faceName, S("ＭＳ ゴシック"));
    EXPECT_STREQ(window->Runs()[1].font.faceName, S("ＭＳ 明朝"));
    EXPECT_STREQ(window->Runs()[2].font.faceName, S("ＭＳ 明朝"));
    // Three slots are in use, so 97 more fill the table at 100; the next call returns 0 and adds
    // nothing.
    for (int i = 3; i < 100; ++i) EXPECT_EQ(window->AddFace("x"), i + 1);
    EXPECT_EQ(window->AddFace("x"), 0);
    EXPECT_EQ(window->faceCount, 100);

    window->SelectFace(1);
    EXPECT_STREQ(window->textFont.faceName, S("ＭＳ 明朝"));
    // Index 100 is one past the last slot, 99, so the font stays as it was.
    window->SelectFace(100);
    EXPECT_STREQ(window->textFont.faceName, S("ＭＳ 明朝"));
    window->SelectInstalledFace("Nowhere");
    EXPECT_STREQ(window->faces[0].c_str(), S("ＭＳ ゴシック"));
    window->SetFaceName(std::string(50, 'q').c_str());
    EXPECT_EQ(std::strlen(window->textFont.faceName), 31u);
}
