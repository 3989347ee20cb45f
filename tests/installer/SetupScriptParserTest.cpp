/*
 * Feeds short setup scripts to the controller's in-memory loader and checks the return value, the
 * fields filled in and the message boxes raised. A test builds its text with the wrapper that adds
 * the start and end directives, or writes it out whole, then passes it to the parse helper, which
 * converts it to Shift-JIS and loads it into a new controller while boxes are being logged. The
 * expected outcomes are acceptance with 1, acceptance with a warning box, refusal with 0 and a box
 * naming a directive, and a silent refusal that leaves the controller empty. No window or script
 * file on disc is involved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/SetupController.h"
#include "installer/SetupTexts.h"
#include "installer/SubProg.h"
#include "InstallerBoxes.h"

namespace {

// The script is written here in UTF-8 and parsed as Shift-JIS, as on disc.
struct Parsed {
    // A controller of its own for each script, so that the defaults checked in one parse cannot be
    // values left behind by another.
    std::unique_ptr<SetupController> c = std::make_unique<SetupController>();
    int result = 0;
    BoxLog boxes;
};

// The log is installed only around the load, so it holds the parser's boxes and nothing else. It
// travels with the result, and its entries are still read after Remove.
std::unique_ptr<Parsed> Parse(const std::string& utf8Script) {
    auto p = std::make_unique<Parsed>();
    p->boxes.Install();
    p->result = p->c->LoadScriptFromMemory(SJ(utf8Script));
    p->boxes.Remove();
    return p;
}

// One page that passes the checks at "#END".
const char* const kMinimalPage =
    "#PAGE 10 Title\n"
    "#MENU #EXIT Quit QuitHelp #ENDMENU\n"
    "#PANE #DISP Hello #ENDPANE\n"
    "#ENDPAGE\n";

// The header lands between "#START" and the first page, where the header directives belong. A
// caller may pass pages that stop in the middle of a block: "#END" is still appended, but a
// directive that fails earlier decides the result before it is reached.
std::string Script(const std::string& header, const std::string& pages = kMinimalPage) {
    return "#START Caption back\n" + header + "\n" + pages + "#END\n";
}

TEST(SetupScriptParser, AcceptsAMinimalScriptAndFillsDefaultRectangles) {
    auto p = Parse(Script(""));
    ASSERT_EQ(p->result, 1);
    EXPECT_EQ(p->c->state, kStateReady);
    EXPECT_EQ(p->c->caption, "Caption");
    // Without "#ADDPATH" the built-in folder stands, already ending in a backslash.
    EXPECT_EQ(p->c->installSubFolder, "quor\\games\\");
    EXPECT_EQ(p->c->menuRect.right, 160);
    EXPECT_EQ(p->c->paneRect.left, 176);
    EXPECT_EQ(p->c->helpRect.bottom, 438);
    EXPECT_TRUE(p->boxes.entries.empty());
}

TEST(SetupScriptParser, OneZeroRectangleGivesAllThreeTheirDefaults) {
    // HELP is never set here, so the rectangles that were given are thrown away too: the menu's
    // left edge goes from 1 to 16 and the pane's from 5 to 176.
    auto p = Parse(Script("#SETPOS MENU 1 2 3 4\n#SETPOS pane 5 6 7 8"));
    ASSERT_EQ(p->result, 1);
    EXPECT_EQ(p->c->menuRect.left, 16);
    EXPECT_EQ(p->c->paneRect.left, 176);
    // With all three set, the script's numbers stand. They are read as left, top, right, bottom,
    // so the 12 of "9 10 11 12" is the bottom edge. The lower-case "help" is understood as well.
    auto q = Parse(Script("#SETPOS MENU 1 2 3 4\n#SETPOS PANE 5 6 7 8\n#SETPOS help 9 10 11 12"));
    EXPECT_EQ(q->c->menuRect.left, 1);
    EXPECT_EQ(q->c->helpRect.bottom, 12);
}

// A bad number stops the load at its directive with exactly one error box. The caption need not be
// the word in the script: both page ids of "#EXECUTE" are reported under "#INSTALL", and only the
// text tells the success page from the failure page.
TEST(SetupScriptParser, RejectsWithTheBoxOfTheFailingDirective) {
    struct Case {
        std::string script;
        std::string text;
        std::string caption;
    } cases[] = {
        {Script("#INIT x 20"), "インストーラの起動ページIDが不正です", "#INIT"},
        {Script("#INIT 10 y"), "アンインストーラの起動ページIDが不正です", "#INIT"},
        {Script("#TEXT abc hello"), "テキストIDが不正です", "#TEXT"},
        {Script("", "#PAGE SELECT nope T\n"), "ページIDが不正です", "#PAGE"},
        {Script("", "#PAGE 10 T #MENU #EXECUTE a 20 L H\n"), "成功時ジャンプページIDが不正です", "#INSTALL"},
        {Script("", "#PAGE 10 T #MENU #EXECUTE 20 b L H\n"), "失敗時ジャンプページIDが不正です", "#INSTALL"},
        {Script("", "#PAGE 10 T #PANE #DIVIDE z\n"), "分割ピクセル数が不正です", "#DIVIDE"},
    };
    for (const Case& c : cases) {
        auto p = Parse(c.script);
        EXPECT_EQ(p->result, 0) << c.script;
        // Fatal on purpose, since the lines below index the first entry. A count of one also shows
        // that nothing after the failing directive, such as the "#END" inside an open page, adds a
        // second box.
        ASSERT_EQ(p->boxes.entries.size(), 1u) << c.script;
        EXPECT_EQ(p->boxes.entries[0].text, SJ(c.text));
        EXPECT_EQ(p->boxes.entries[0].caption, c.caption);
        EXPECT_EQ(p->boxes.entries[0].flags, platform::MB_ICONERROR);
        // An owner of 0 means that the box belongs to no window.
        EXPECT_EQ(p->boxes.entries[0].owner, 0u);
    }
}

// These scripts have no malformed directive; what is wrong shows only when the script is judged as
// a whole. Such a refusal raises no box, so a caller learns of it from the return value alone.
TEST(SetupScriptParser, EndChecksRejectTheWholeScriptSilently) {
    const std::string cases[] = {
        Script("", "#PAGE 10 T #PANE #DISP x #ENDPANE #ENDPAGE\n"),                       // no menu item
        Script("", "#PAGE 10 T #MENU #EXIT Quit \"\" #ENDMENU #PANE #DISP x #ENDPANE #ENDPAGE\n"),  // no help
        Script("", "#PAGE 9 T #MENU #EXIT Q H #ENDMENU #PANE #DISP x #ENDPANE #ENDPAGE\n"),  // id below 10
        Script("", "#PAGE 10 T #MENU #EXIT Q H #ENDMENU #ENDPAGE\n"),                        // no pane
        Script("", "#PAGE INSTALL 10 T #MENU #EXIT Q H #ENDMENU #PANE #DISP x #ENDPANE #ENDPAGE\n"),
        "#START \"\" back\n" + std::string(kMinimalPage) + "#END\n",                      // empty caption
        "#START Caption back\n" + std::string(kMinimalPage),                              // no #END
        "#START Caption back\n#PAGE 10 T #END\n",                                         // #END inside a page
    };
    for (const std::string& s : cases) {
        auto p = Parse(s);
        EXPECT_EQ(p->result, 0) << s;
        EXPECT_TRUE(p->boxes.entries.empty()) << s;
        // The caption was read before the checks failed, so finding it empty shows that the
        // controller was reset. The last page index is back at -1, which stands for no pages.
        EXPECT_TRUE(p->c->caption.empty()) << s;
        EXPECT_EQ(p->c->lastPage, -1) << s;
    }
}

TEST(SetupScriptParser, LimitsOfTheRecordsRefuseTheScriptNamingTheDirective) {
    std::string texts;
    // All 101 entries share the id 20, so repeated ids each use up a record instead of replacing
    // the earlier one.
    for (int i = 0; i < 101; ++i) texts += "#TEXT 20 t\n";
    auto p = Parse(Script(texts));
    EXPECT_EQ(p->result, 0);
    ASSERT_EQ(p->boxes.entries.size(), 1u);
    EXPECT_EQ(p->boxes.entries[0].caption, "#TEXT");

    // A name of 300 characters is refused, not cut to fit.
    auto q = Parse(Script("#EXEFILE " + std::string(300, 'e')));
    EXPECT_EQ(q->result, 0);
    ASSERT_EQ(q->boxes.entries.size(), 1u);
    EXPECT_EQ(q->boxes.entries[0].caption, "#EXEFILE");

    std::string items = "#PAGE 10 T #MENU\n";
    // Eleven items are too many for one page. The menu is left open, so the caption "#EXIT" can
    // only come from the item that did not fit.
    for (int i = 0; i < 11; ++i) items += "#EXIT Q H\n";
    auto r = Parse(Script("", items));
    EXPECT_EQ(r->result, 0);
    ASSERT_EQ(r->boxes.entries.size(), 1u);
    EXPECT_EQ(r->boxes.entries[0].caption, "#EXIT");
}

// Names the installer joins to its folders must stay inside them: a ".." step or an
// absolute path is refused with the box of the directive that gave it.
TEST(SetupScriptParser, PathsThatLeaveTheirFolderAreRefusedNamingTheDirective) {
    // Builds an install page that is complete except for its component, so the component's folder
    // is the only thing that can be refused.
    const auto block = [](const std::string& custom) {
        return "#PAGE 10 I #MENU #EXIT Q H #ENDMENU #INSTALL T S #PRESET P PH #ENDPRESET " + custom +
               " #ENDINSTALL #ENDPAGE\n";
    };
    struct Case {
        std::string script;
        const char* caption;
    } refused[] = {
        {Script("", block("#CUSTOM 0 C CH ..\\..\\..\\outside\\pwn end")), "#CUSTOM"},
        {Script("", block("#CUSTOMEX 1 10 C CH voice\\..\\..\\x end")), "#CUSTOMEX"},
        {Script("", block("#CUSTOMEX2 1 10 C CH ../outside end")), "#CUSTOMEX2"},
        {Script("", block("#CUSTOM 0 C CH C:\\outside end")), "#CUSTOM"},
        {Script("#ADDPATH ..\\outside"), "#ADDPATH"},
        {Script("#ADDPATH tovu #ADDPATH \\outside"), "#ADDPATH"},
        {Script("#ADDPATH . #ADDPATH .\\outside"), "#ADDPATH"},
        {Script("#INFOFILE ..\\..\\outside\\x.inf"), "#INFOFILE"},
        {Script("#INFOFILE /etc/x.inf"), "#INFOFILE"},
        {Script("#APPLICATION ..\\..\\outside"), "#APPLICATION"},
        {Script("#SAVEFOLDER ..\\..\\outside"), "#SAVEFOLDER"},
        {Script("#SAVEFOLDER save\\..\\.."), "#SAVEFOLDER"},
        {Script("#SAVEFILE ..\\x.sav"), "#SAVEFILE"},
        {Script("#EXEFILE ..\\bin\\sh"), "#EXEFILE"},
        {Script("#README ..\\x.txt"), "#README"},
        {Script("#SETUPEXE ..\\install"), "#SETUPEXE"},
    };
    // The text is the same for every directive, so the caption is what tells the user which path
    // to correct. The cases use both "\" and "/", because either one separates steps or starts an
    // absolute path.
    for (const Case& c : refused) {
        auto p = Parse(c.script);
        EXPECT_EQ(p->result, 0) << c.script;
        ASSERT_EQ(p->boxes.entries.size(), 1u) << c.script;
        EXPECT_EQ(p->boxes.entries[0].text, SJ("パスの指定が不正です")) << c.script;
        EXPECT_EQ(p->boxes.entries[0].caption, c.caption) << c.script;
        EXPECT_EQ(p->boxes.entries[0].flags, platform::MB_ICONERROR);
    }
    // Dots inside names, and a folder ending in a character whose trail byte is "\", stay.
    auto ok = Parse(Script("#ADDPATH quor\\..tovu #SAVEFOLDER save..d #INFOFILE tovu..inf #APPLICATION \"Tovu ..2\"",
                           block("#CUSTOM 0 C CH ゲーム表..\\voice end")));
    // In Shift-JIS 表 is the bytes 95 5C, and 5C is also the backslash. A check that went byte by
    // byte would see a ".." step between two separators in "表..\voice" and refuse a valid folder,
    // so the path has to be split by whole characters.
    EXPECT_EQ(ok->result, 1);
    EXPECT_TRUE(ok->boxes.entries.empty());
    EXPECT_EQ(ok->c->pages[0].install->components[0].folder, SJ("ゲーム表..\\voice"));
}

TEST(SetupScriptParser, SetColorOutOfRangeWarnsKeepsTheOldColourAndGoesOn) {
    auto p = Parse(Script("#SETCOLOR SELECT 1 2 3\n#SETCOLOR menu 256 0 0\n#SETCOLOR WINDOW 16 32 48\n"
                          "#SETCOLOR CURSOR 1 2 3"));
    // A colour out of range is only a warning: the load still returns 1 and the two "#SETCOLOR"
    // lines after the bad one take effect.
    ASSERT_EQ(p->result, 1);
    ASSERT_EQ(p->boxes.entries.size(), 1u);
    EXPECT_EQ(p->boxes.entries[0].text, SJ("色指定が不正です"));
    EXPECT_EQ(p->boxes.entries[0].caption, "#SETCOLOR");
    // Text colours are kept as hex digits in script order, so 1 2 3 becomes "010203". The window
    // tint and cursor colour are numbers with the first component in the low byte, so 16 32 48
    // becomes 0x302010 and 1 2 3 becomes 0x030201.
    EXPECT_EQ(p->c->selectColour, "010203");
    // The default, untouched because 256 was refused.
    EXPECT_EQ(p->c->menuColour, "ff9933");
    EXPECT_EQ(p->c->windowTint, 0x302010u);
    EXPECT_EQ(p->c->cursorColour, 0x030201u);
}

TEST(SetupScriptParser, TextsResolveToTheLaterEntryAndItemsCountTheirParts) {
    auto p = Parse(Script("#TEXT 20 first\n#TEXT 20 second\n#TEXT 30 \"\"",
                          "#PAGE 10 T #MENU\n"
                          "#ITEM L1 20 20\n"
                          "#ITEM L2 30 2000\n"
                          "#ITEM L3 literal-help \"literal text\"\n"
                          "#ENDMENU #PANE #DISP 20 #DISP PATH #DISP 30 #ENDPANE #ENDPAGE\n"));
    ASSERT_EQ(p->result, 1);
    const SetupPage& page = p->c->pages[0];
    // A number in the place of a help or a text is looked up among the "#TEXT" entries; with two
    // entries under 20 the later one wins.
    EXPECT_EQ(page.items[0].help, "second");
    EXPECT_EQ(page.items[0].textId, 20);
    EXPECT_EQ(page.items[0].partCounter, 2);
    EXPECT_EQ(page.items[1].help, SJ("登録内容から文字列を発見できませんでした"));  // empty text
    // No entry has the id 2000, so the item keeps -1 and shows the same notice as an entry whose
    // text is empty. The script is accepted all the same.
    EXPECT_EQ(page.items[1].textId, -1);
    EXPECT_EQ(page.items[1].text, SJ("登録内容から文字列を発見できませんでした"));
    EXPECT_EQ(page.items[2].help, "literal-help");
    EXPECT_EQ(page.items[2].text, "literal text");
    // Several "#DISP" directives add to one pane text with nothing put between them. PATH is
    // stored as a marker, not as a folder.
    EXPECT_EQ(page.paneText->paneText, "second#DISPLAYPATH" + SJ("登録内容から文字列を発見できませんでした"));
}

TEST(SetupScriptParser, HeaderDirectivesAndTheirQuirks) {
    auto p = Parse(Script("#SAVEFOLDER save\n#SAVEFILE a.sav\n#VOLUME D1 #VOLUME D2 #VOLUME D3 #VOLUME D4\n"
                          "#VOLUMEDEMO DEMO #CHECKDXVERSION 81 #OSXPDXPATH dx\\setup.exe #ADDPATH sub\n"
                          "#WIDE #REDUCE #PRESETONLY #INIT 10 20"));
    ASSERT_EQ(p->result, 1);
    const SetupController& c = *p->c;
    EXPECT_EQ(c.saveFolder, "save");
    EXPECT_TRUE(c.saveFiles[0].empty());
    EXPECT_EQ(c.discLabels[2], "D3");  // the fourth is skipped; "D4" is read as a token
    EXPECT_EQ(c.demoLabel, "DEMO");
    // 81 is split into its tens and its units, giving 8 and 1.
    EXPECT_EQ(c.dxMajor, 8);
    EXPECT_EQ(c.dxMinor, 1);
    // The directive decides the slot, not the order in the script: this is the only path given and
    // it still goes to slot 4.
    EXPECT_EQ(c.dxInstallerPaths[4], "dx\\setup.exe");
    // "#ADDPATH" replaces the default folder and supplies the closing backslash itself.
    EXPECT_EQ(c.installSubFolder, "sub\\");
    EXPECT_EQ(c.windowWidth, 800);
    EXPECT_EQ(c.windowHeight, 600);
    EXPECT_EQ(c.installStartPage, 10);
    EXPECT_EQ(c.uninstallStartPage, 20);

    std::string many;
    for (int i = 0; i < 12; ++i) many += "#SAVEFILE f" + std::to_string(i) + "\n";
    auto q = Parse(Script(many));
    // Twelve names are given, and the last two do not overwrite the tenth.
    EXPECT_EQ(q->c->saveFiles[9], "f9");
}

TEST(SetupScriptParser, MenusJumpsAndOptions) {
    auto p = Parse(Script("#ADDPATH \"game\"",
                          "#PAGE SELECT 11 Folder\n"
                          "#MENU #JUMP -3 L H #JUMP 12 Next NextHelp #RETURN B BH #SELECT S SH #GAME G GH "
                          "#EXECUTE 30 40 X XH #ENDMENU\n"
                          "#PANE #DISP text #DIVIDE 5 #OPTION PATH #OPTION README #OPTION bogus #ENDPANE\n"
                          "#ENDPAGE\n"
                          "#PAGE 12 Second #MENU #EXIT Q H #ENDMENU #PANE #DIVIDE 0 #OPTION SHORTCUT #ENDPANE #ENDPAGE\n"));
    ASSERT_EQ(p->result, 0);  // the first item of page 11 is empty: "-3" is no page id
    // The same bad jump, moved behind good items, no longer fails the script.
    auto q = Parse(Script("#ADDPATH \"game\"",
                          "#PAGE SELECT 11 Folder\n"
                          "#MENU #JUMP 12 Next NextHelp #RETURN B BH #SELECT S SH #GAME G GH "
                          "#EXECUTE 30 40 X XH #JUMP -3 #ENDMENU\n"
                          "#PANE #DISP text #DIVIDE 5 #OPTION PATH #OPTION README #OPTION bogus #ENDPANE\n"
                          "#ENDPAGE\n"
                          "#PAGE 12 Second #MENU #EXIT Q H #ENDMENU #PANE #DIVIDE 0 #OPTION SHORTCUT #ENDPANE #ENDPAGE\n"));
    ASSERT_EQ(q->result, 1);
    const SetupPage& a = q->c->pages[0];
    EXPECT_EQ(a.kind, kPageSelect);
    EXPECT_EQ(a.lastItem, 5);
    // For a jump the action is the target page id itself; the other kinds use constants in the
    // same field.
    EXPECT_EQ(a.items[0].action, 12);
    EXPECT_EQ(a.items[1].action, kActionReturn);
    EXPECT_EQ(a.items[2].action, kActionSelect);
    EXPECT_EQ(a.items[3].action, kActionGame);
    // The action is the page for success and secondPage the one for failure. Pages 30 and 40 do
    // not exist in this script, so the load does not check that targets exist.
    EXPECT_EQ(a.items[4].action, 30);
    EXPECT_EQ(a.items[4].secondPage, 40);
    EXPECT_EQ(a.items[5].action, kActionText);  // the bad jump left an empty item
    EXPECT_TRUE(a.items[5].label.empty());
    EXPECT_EQ(a.divide, 5);
    ASSERT_TRUE(a.options);
    // An index, not a count: three options end at 2. An unknown option word is kept as
    // kOptionOther instead of failing the script.
    EXPECT_EQ(a.options->lastOption, 2);
    // The label is put together during the load from the folder "#ADDPATH" gave, without its
    // closing backslash.
    EXPECT_EQ(a.options->options[0].label, SJ("●パスに「game") + SJ("」を追加します"));
    EXPECT_EQ(a.options->options[0].on, 1);
    EXPECT_EQ(a.options->options[1].yes, SJ("開く　　"));
    EXPECT_EQ(a.options->options[2].kind, kOptionOther);
    EXPECT_EQ(q->c->readmeOption, 1);
    const SetupPage& b = q->c->pages[1];
    // Options alone satisfy the demand for a pane; no "#DISP" is needed.
    EXPECT_TRUE(b.options);
    EXPECT_FALSE(b.paneText);  // "#DIVIDE 0" makes no empty pane text
    EXPECT_EQ(b.options->options[0].kind, kOptionShortcut);
}

TEST(SetupScriptParser, InstallBlocks) {
    const std::string page =
        "#PAGE 10 Install #MENU #EXIT Q H #ENDMENU\n"
        "#INSTALL 3 Title Sub\n"
        "#PRESET Full FullHelp 0 1 50 #ENDPRESET\n"
        "#PRESET Empty EmptyHelp #ENDPRESET\n"
        "#CUSTOM 0 Base BaseHelp #ENDCUSTOM\n"
        "#CUSTOM 1 Voice VoiceHelp voice anything\n"
        "#CUSTOMEX 2 123456 Movie MovieHelp #endcustom\n"
        "#CUSTOMEX2 3 99 Extra ExtraHelp extra END\n"
        "#ENDINSTALL #ENDPAGE\n";
    auto p = Parse(Script("", page));
    ASSERT_EQ(p->result, 1);
    // The page has no "#PANE" block: the install block takes its place in the end checks.
    const InstallBlock& b = *p->c->pages[0].install;
    // The script counts presets from 1 and the field from 0, so 3 is stored as 2.
    EXPECT_EQ(p->c->firstPreset, 2);
    EXPECT_EQ(b.title, "Title");
    EXPECT_EQ(b.lastPreset, 1);
    EXPECT_EQ(b.presets[0].components[2], 50);
    // -1 closes the list of component ids, here after 0, 1 and 50.
    EXPECT_EQ(b.presets[0].components[3], -1);
    EXPECT_EQ(b.presets[1].components[0], 0);  // a list ended at once holds the id 0
    EXPECT_EQ(b.lastComponent, 3);
    // After a folder the next word closes the component whatever it is: "anything" and "END" both
    // do.
    EXPECT_EQ(b.components[1].folder, "voice");
    // The directives share one id range by offset: "#CUSTOMEX" adds 50, so 2 becomes 52, and
    // "#CUSTOMEX2" adds 100, so 3 becomes 103.
    EXPECT_EQ(b.components[2].id, 52);
    EXPECT_EQ(b.components[2].size, 123456);
    EXPECT_EQ(b.components[3].id, 103);
    EXPECT_EQ(b.components[3].folder, "extra");

    auto negative = Parse(Script("", "#PAGE 10 I #MENU #EXIT Q H #ENDMENU #INSTALL -4 T S "
                                     "#PRESET P PH #ENDPRESET #CUSTOM 0 C CH #ENDCUSTOM #ENDINSTALL #ENDPAGE\n"));
    // A negative number falls back to the first preset instead of giving a negative index.
    EXPECT_EQ(negative->c->firstPreset, 0);

    // A block without a component is discarded, so the page has no pane and is refused.
    auto empty = Parse(Script("", "#PAGE 10 I #MENU #EXIT Q H #ENDMENU #INSTALL T S #PRESET P PH #ENDPRESET "
                                  "#ENDINSTALL #ENDPAGE\n"));
    EXPECT_EQ(empty->result, 0);

    // A preset list holding a word that is no id fails the script.
    auto bad = Parse(Script("", "#PAGE 10 I #MENU #EXIT Q H #ENDMENU #INSTALL T S #PRESET P PH 1 two\n"));
    EXPECT_EQ(bad->result, 0);
}

}  // namespace
