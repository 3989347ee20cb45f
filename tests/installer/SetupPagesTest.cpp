/*
 * Drives SetupController through hand-built pages on the headless platform and checks the markup
 * it composes, the clickable areas it lays out and the state that keys and clicks leave behind.
 * The fixture gives the controller a real headless window, fixed rectangles and one history entry,
 * so a page with id 10 is the current page and other ids are reached by navigation. Tests first
 * fill the page, then draw it or select a preset where areas are needed, and only then send keys,
 * since the focus moves between areas. Area numbers tie the tests together: menu items start at
 * 15, yes at 45, no at 50, presets at 60 and components at 75, each plus the row index.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <string>

#include "InstallerBoxes.h"
#include "installer/SetupController.h"
#include "installer/SetupTexts.h"
#include "installer/SubProg.h"
#include "platform/FileSystem.h"
#include "platform/FolderDialog.h"
#include "platform/Shell.h"
#include "platform/headless/HeadlessDialog.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Volumes.h"
#include "platform/headless/Headless.h"

namespace {

// Window procedure that hands each message to the default handling, so whatever changes during a
// test comes from direct controller calls and not from message dispatch.
platform::LResult Plain(platform::WindowHandle h, uint32_t m, platform::WParam wp, platform::LParam lp) {
    return platform::DefWindowProc(h, m, wp, lp);
}

// The action is either one of the kAction constants or, as in the history test, the id of the page
// to open. Text items also need textId and partCounter, which the caller sets afterwards.
SetupMenuItem Item(int32_t action, const char* label, const char* help) {
    SetupMenuItem i;
    i.action = action;
    i.label.Assign(label);
    i.help.Assign(help);
    return i;
}

// A controller with its window, pictures and areas, and pages built by hand.
class SetupPages : public ::testing::Test {
protected:
    // The backend and desktop are set before the window exists, and the window before the surface
    // and hot spots that take its handle. A fatal assertion here leaves the rest of the setup
    // undone, but TearDown still runs.
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        platform::headless::SetDesktopMode({1024, 768, 16, 60});
        platform::UseTextBackend(platform::TextBackendKind::Test);
        c_ = std::make_unique<SetupController>();
        window_ = platform::CreateMainWindow("t", Plain);
        ASSERT_NE(window_, 0u);
        c_->window = window_;
        c_->surface.Initialise(window_, 640, 480);
        for (auto& i : c_->images) ASSERT_EQ(i.Create(640, 480), 1);
        c_->hotSpots.Bind(window_);
        // The rectangles hold left, top, right and bottom, not sizes: the menu is 200 wide (216 -
        // 16), and the pane's right edge 624 is what the component column is measured from.
        c_->menuRect = {16, 16, 216, 300};
        c_->paneRect = {232, 16, 624, 400};
        c_->helpRect = {16, 410, 624, 470};
        c_->state = kStateReady;
        // Names the current page by id, not by index, so the first page a test adds must have id
        // 10.
        c_->history[0] = 10;
        boxes_.Install();
        platform::SetTextOutRecording(true);
    }
    // The text backend and the disc list are global and would leak into later tests if left as
    // they are. The window is checked first because some tests close it themselves.
    void TearDown() override {
        platform::SetTextOutRecording(false);
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
        boxes_.Remove();
        platform::ClearDiscsForTest();
        if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    }
    // lastPage is the index of the last page, not a count, so it is raised before use and -1 means
    // no pages. Items, options, components and presets are appended in the same way.
    SetupPage& AddPage(int32_t id, const char* title) {
        SetupPage& p = c_->pages[++c_->lastPage];
        p.id = id;
        p.title.Assign(title);
        return p;
    }
    void AddItem(SetupPage& p, const SetupMenuItem& i) { p.items[++p.lastItem] = i; }
    // Option 0 starts off and option 1 starts on, so one page shows both states and a press on yes
    // of the first or no of the second is a visible change.
    SetupPage& OptionsPage(int32_t id, int32_t divide) {
        SetupPage& p = AddPage(id, "Options");
        AddItem(p, Item(kActionReturn, "Back", "BackHelp"));
        AddItem(p, Item(kActionExit, "Quit", "QuitHelp"));
        p.divide = divide;
        p.options = std::make_unique<OptionBlock>();
        for (int k = 0; k < 2; ++k) {
            SetupOption& o = p.options->options[++p.options->lastOption];
            o.kind = kOptionShortcut;
            o.on = k;
            o.label.Assign(k ? "L1" : "L0");
            o.yes.Assign("Y");
            o.no.Assign("N");
        }
        return p;
    }
    // Presets list component ids, while ToggleComponent and the area numbers use the index: id 20
    // is index 2, hence area 77. Ids 0 and 55 are in neither preset, which lets the tests see how
    // the controller adds them itself. The sizes differ, so a total shows which components were
    // counted.
    SetupPage& InstallPage(int32_t id) {
        SetupPage& p = AddPage(id, "Install");
        AddItem(p, Item(kActionExit, "Quit", "QuitHelp"));
        p.install = std::make_unique<InstallBlock>();
        InstallBlock& b = *p.install;
        b.title.Assign("Presets");
        b.subtitle.Assign("Parts");
        const int32_t ids[] = {0, 55, 20, 21};
        const int32_t sizes[] = {100, 7, 30, 40};
        for (int k = 0; k < 4; ++k) {
            SetupComponent& comp = b.components[++b.lastComponent];
            comp.id = ids[k];
            comp.size = sizes[k];
            comp.name.Assign("C" + std::to_string(k));
            comp.help.Assign("CH" + std::to_string(k));
        }
        SetupPreset& full = b.presets[++b.lastPreset];
        full.name.Assign("Full");
        full.help.Assign("FullHelp");
        // Unused places in the list hold -1.
        full.components = {20, 21, -1, -1, -1, -1, -1, -1, -1, -1};
        SetupPreset& small = b.presets[++b.lastPreset];
        small.name.Assign("Small");
        small.components = {21, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        return p;
    }
    // Feeds one key press through the same fields MenuTick reads, so both must be set before the
    // call. Arrow keys need areas to move between, which means the page has to be drawn first.
    void Key(uint32_t vk) {
        c_->inputWord = 0x100;
        c_->lastKey = int32_t(vk);
        c_->MenuTick();
    }
    // Looks for a whole drawn string, not a part of one. It takes the records, so a test that
    // needs two texts from one drawing cannot call it twice.
    bool Drawn(const std::string& text) {
        for (const auto& r : platform::TakeTextOutRecords())
            if (r.text == text) return true;
        return false;
    }
    std::unique_ptr<SetupController> c_;
    platform::WindowHandle window_ = 0;
    BoxLog boxes_;
};

TEST_F(SetupPages, MenuMarkupAndMultiPartTexts) {
    SetupPage& p = AddPage(10, "Title");
    for (const char* t : {"one", "two", "three"}) {
        TextEntry& e = c_->texts[++c_->lastText];
        e.id = 20;
        e.text.Assign(t);
    }
    SetupMenuItem story = Item(kActionText, "Story", "StoryHelp");
    story.textId = 20;
    // Three entries share text id 20 and form the parts of this item; the counter starts at their
    // number, and the first activation shows part one.
    story.partCounter = 3;
    AddItem(p, story);
    AddItem(p, Item(kActionExit, "Quit", "QuitHelp"));
    p.paneText = std::make_unique<OptionBlock>();
    p.paneText->paneText.Assign("Pane");
    const std::string more = "@cffff00" + SJ("次を読む>>") + "@cffffff";
    EXPECT_EQ(c_->ComposeMenu(), "@s018@cff9933Title@cffffff@s020@n@s016 Story@n Quit@n@s020");
    // Area 16 is menu index 1, so Quit turns yellow and the help line switches to its text.
    c_->focus = 16;
    EXPECT_EQ(c_->ComposeMenu(), "@s018@cff9933Title@cffffff@s020@n@s016 Story@n@cffff00 Quit@cffffff@n@s020");
    EXPECT_EQ(c_->ComposeHelp(), "@s016QuitHelp@s020");
    c_->focus = -1;
    // Parts in script order, then the first again; the label reads "next" in between.
    const char* shown[] = {"one", "two", "three", "one"};
    // The label announces a further part after parts one and two, returns to Story after three,
    // and announces again once the fourth activation has wrapped to one. Hence midway is true for
    // n = 0, 1 and 3.
    for (int n = 0; n < 4; ++n) {
        platform::TakeTextOutRecords();
        ASSERT_EQ(c_->ActivateMenuItem(0), 1);
        EXPECT_TRUE(Drawn(shown[n])) << n;
        const std::string menu = c_->ComposeMenu();
        const bool midway = n == 0 || n == 1 || n == 3;
        EXPECT_EQ(menu.find(more) != std::string::npos, midway) << n;
        EXPECT_EQ(c_->itemTextIndex, 0);
    }
    // The drawn pane text is the part itself (without its codes).
    p.items[0].partCounter = 0;
    // Part one was on show when the counter was set to 0, yet the next activation shows one again
    // and the following one shows two: 0 means start from the beginning.
    platform::TakeTextOutRecords();
    c_->ActivateMenuItem(0);
    EXPECT_TRUE(Drawn("one"));
    c_->ActivateMenuItem(0);
    EXPECT_TRUE(Drawn("two"));
}

TEST_F(SetupPages, DisplayPathAndOptionMarkup) {
    SetupPage& p = OptionsPage(10, 40);
    p.paneText = std::make_unique<OptionBlock>();
    p.paneText->paneText.Assign("At #DISPLAYPATH.");
    c_->installRoot.Assign("C:\\quor");
    c_->installSubFolder.Assign("games\\");
    // Without a path option that is switched on, the placeholder becomes the root alone and the
    // subfolder is not shown.
    EXPECT_EQ(c_->ComposePaneText(-1), "@s018At C:\\quor.@s020");
    SetupOption& path = p.options->options[++p.options->lastOption];
    path.kind = kOptionPath;
    path.on = 1;
    // With the path option on, a separator is put between root and subfolder, and the subfolder's
    // own trailing backslash is dropped from the display.
    EXPECT_EQ(c_->ComposePaneText(-1), "@s018At C:\\quor\\@c55ddffgames@cffffff.@s020");
    // A root ending in 表 (trail byte 0x5C) still gets its separator.
    c_->installRoot.Assign(SJ("C:\\ゲーム表"));
    EXPECT_EQ(c_->ComposePaneText(-1), "@s018At " + SJ("C:\\ゲーム表\\") + "@c55ddffgames@cffffff.@s020");
    // Uninstalling, the root is the recorded folder itself: the one to be removed.
    c_->uninstallMode = 1;
    // The subfolder is set and the path option is still on, but neither adds anything here.
    // Appending would show C:\probe\probe, a folder that is not the one being removed.
    c_->installRoot.Assign("C:\\probe\\");
    c_->installSubFolder.Assign("probe\\");
    EXPECT_EQ(c_->ComposePaneText(-1), "@s018At C:\\probe\\.@s020");
    c_->uninstallMode = 0;
    // Lowering the last index hides the path option, leaving the two shortcut options.
    p.options->lastOption = 1;
    c_->focus = 50;
    const std::string sp = SJ("　　");
    // No of option 0 is both the current choice and the focused area (50), and the yellow focus
    // colour wins. In option 1 the chosen yes has the blue colour and the other answer is grey.
    EXPECT_EQ(c_->ComposeOptions(), "@s018"
                                    "@c00ffaaL0@cffffff@n" + sp + "@ccacacaY@cffffff" + sp + "@cffff00N@cffffff@n@n"
                                    "@c00ffaaL1@cffffff@n" + sp + "@c55ddffY@cffffff" + sp + "@ccacacaN@cffffff@n@n"
                                    "@s020");
}

TEST_F(SetupPages, PresetAndComponentMarkup) {
    InstallPage(10);
    c_->SelectPreset(0);
    // Area 61 is preset 1, so Small is yellow while the star stays with the selected Full: focus
    // and selection are marked independently.
    c_->focus = 61;
    const std::string presets = c_->ComposePresets();
    EXPECT_EQ(presets, "@s018@cff00ffPresets@cffffff@s014@n@n" + SJ("　@c00ffff★@cffffff　") + "Full@n@n" + SJ("　") +
                           SJ("　　") + "@cffff00Small@cffffff@n@n@s020");
    c_->reduce = 1;
    c_->focus = 77;
    // Components 0 and 55 get the red square although Full does not list them; 20 and 21 get the
    // ring. Area 77 is index 2, so C2 is yellow and the help line below takes its text from the
    // same component.
    EXPECT_EQ(c_->ComposeComponents(), "@s018@cff00ffParts@cffffff@s014@n@n" + SJ("@cff0000　■　") + "@cffffffC0@n" +
                                           SJ("@cff0000　■　") + "@cffffffC1@n" + SJ("@cffffff　◎　") +
                                           "@cffff00C2@cffffff@n" + SJ("@cffffff　◎　") + "@cffffffC3@n@s020");
    EXPECT_EQ(c_->ComposeHelp(), "@s016CH2@s020");
}

TEST_F(SetupPages, PresetsAndComponentsSelection) {
    SetupPage& p = InstallPage(10);
    InstallBlock& b = *p.install;
    c_->SelectPreset(1);  // id 0 always, then the preset's ids
    EXPECT_EQ(b.components[0].selected, 1);
    EXPECT_EQ(b.components[3].selected, 1);
    EXPECT_EQ(b.components[2].selected, 0);
    // 100 for id 0 plus 40 for id 21. The 7 of id 55 is missing because marking it selected while
    // drawing does not add its size.
    EXPECT_EQ(c_->spaceTotal, 140);
    // Drawing marks the mandatory component (id 55) selected; a click changes nothing.
    EXPECT_EQ(b.components[1].selected, 1);
    c_->ToggleComponent(1);
    EXPECT_EQ(b.components[1].selected, 1);
    EXPECT_EQ(c_->spaceTotal, 140);
    // Adding component 20 makes the selection {0, 55, 20, 21}: no preset lists it.
    c_->ToggleComponent(2);
    EXPECT_EQ(b.components[2].selected, 1);
    EXPECT_EQ(c_->spaceTotal, 170);
    // Full lists only 20 and 21, so it does not match: the comparison is with the entire
    // selection, mandatory ids included.
    EXPECT_EQ(b.presets[0].selected + b.presets[1].selected, 0);
    // A preset whose list is the selection is chosen, and its sizes counted afresh.
    b.presets[0].components = {0, 55, 21, -1, -1, -1, -1, -1, -1, -1};
    // Removes id 20 again, leaving {0, 55, 21}, which is now exactly the first preset's list.
    c_->ToggleComponent(2);
    EXPECT_EQ(b.presets[0].selected, 1);
    // 100 + 7 + 40. Merely taking 30 off the earlier 170 would give 140; the fresh count brings in
    // the 7 of id 55.
    EXPECT_EQ(c_->spaceTotal, 147);
}

TEST_F(SetupPages, AreaGeometryAndLinks) {
    struct Want {
        int area;
        SetupHotSpots::Box box;
    };
    OptionsPage(10, 40);
    c_->DrawPage();
    const Want options[] = {
        {15, {23, 43, 185, 19}}, {16, {23, 64, 185, 19}},  {45, {267, 90, 100, 19}},
        {50, {382, 90, 100, 19}}, {46, {267, 159, 100, 19}}, {51, {382, 159, 100, 19}},
    };
    // Menu rows are 21 apart (43, 64) and option rows 69 (90, 159). Yes and no of one option share
    // a y and lie 115 apart.
    for (const Want& w : options) {
        const auto r = c_->hotSpots.AreaRect(w.area);
        EXPECT_EQ(r.x, w.box.x) << w.area;
        EXPECT_EQ(r.y, w.box.y) << w.area;
        EXPECT_EQ(r.w, w.box.w) << w.area;
        EXPECT_EQ(r.h, w.box.h) << w.area;
    }
    // From the menu, right goes to the yes column, then to the no column, then back.
    struct Step {
        uint32_t key;
        int focus;
    } steps[] = {{platform::VK_DOWN, 15}, {platform::VK_UP, 16}, {platform::VK_UP, 15},  {platform::VK_RIGHT, 45},
                 {platform::VK_DOWN, 46}, {platform::VK_DOWN, 45}, {platform::VK_RIGHT, 50}, {platform::VK_RIGHT, 15},
                 {platform::VK_LEFT, 50}};
    // Each step starts from the focus the last one left, so the order matters. Up from 15 and down
    // from 46 wrap within their column, and left from the menu wraps to the no column, keeping the
    // row.
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(c_->focus, s.focus) << s.key;
    }

    // The old areas go first so that none of the options page's can be measured by mistake. With
    // lastPage at -1, the install page takes slot 0 and id 10, which the history still names.
    c_->hotSpots.RemoveAll();
    c_->pages[0].Clear();
    c_->lastPage = -1;
    InstallPage(10);
    c_->reduce = 1;
    c_->DrawPage();
    const Want install[] = {
        {60, {275, 67, 130, 19}}, {61, {275, 86, 130, 19}}, {75, {477, 67, 130, 19}}, {78, {477, 124, 130, 19}}};
    // Both columns start 43 right of their origin: 232 + 43 = 275 for presets, 434 + 43 = 477 for
    // components. Rows are 19 apart, so component 3 lies at 67 + 3 * 19 = 124.
    for (const Want& w : install) {
        const auto r = c_->hotSpots.AreaRect(w.area);
        EXPECT_EQ(r.x, w.box.x) << w.area;
        EXPECT_EQ(r.y, w.box.y) << w.area;
        EXPECT_EQ(r.w, w.box.w) << w.area;
    }
    EXPECT_EQ(c_->pages[0].install->componentColumn.x, 624 - 190);
}

TEST_F(SetupPages, OptionSwitchesAndPageHistory) {
    SetupPage& first = AddPage(10, "First");
    AddItem(first, Item(11, "Next", "NextHelp"));
    first.paneText = std::make_unique<OptionBlock>();
    OptionsPage(11, 0);
    c_->DrawPage();
    Key(platform::VK_DOWN);
    Key(platform::VK_RETURN);
    // Item 0 has action 11, the id of the second page, so opening it pushes one history entry and
    // the current page becomes index 1.
    EXPECT_EQ(c_->historyDepth, 1);
    EXPECT_EQ(c_->CurrentPageIndex(), 1);
    OptionBlock& b = *c_->pages[1].options;
    // Yes of option 0, then no of option 1.
    Key(platform::VK_DOWN);
    Key(platform::VK_RIGHT);
    EXPECT_EQ(c_->focus, 45);
    Key(platform::VK_RETURN);
    EXPECT_EQ(b.options[0].on, 1);
    Key(platform::VK_DOWN);
    Key(platform::VK_RIGHT);
    EXPECT_EQ(c_->focus, 51);
    Key(platform::VK_RETURN);
    EXPECT_EQ(b.options[1].on, 0);
    // An option without label is left alone (no read before the first option).
    b.options[0].label.Clear();
    b.options[0].on = 0;
    c_->ToggleOption(0);
    // The switch was set to 0 just before, so a toggle that ignored the missing label would show
    // up as 1.
    EXPECT_EQ(b.options[0].on, 0);
    // Back to the first page.
    EXPECT_EQ(c_->ActivateMenuItem(0), 1);
    EXPECT_EQ(c_->historyDepth, 0);
    // A page refused while its next-page flag is 0; a full history refuses too.
    first.nextPage = 0;
    EXPECT_EQ(c_->ActivateMenuItem(0), 0);
    // Lifted again so that the second refusal can come from the history alone.
    first.nextPage = 1;
    c_->historyDepth = 19;
    // The current page is read at the history depth, so the entry there must name page 10 for item
    // 0 to be Next. Depth 19 leaves no place for another page.
    c_->history[19] = 10;
    EXPECT_EQ(c_->ActivateMenuItem(0), 0);
}

TEST_F(SetupPages, FolderCheck) {
    SetupPage& p = AddPage(10, "Folder");
    AddItem(p, Item(kActionExit, "Quit", "QuitHelp"));
    p.paneText = std::make_unique<OptionBlock>();
    p.paneText->paneText.Assign("Own text");
    // Makes Q: a CD-ROM drive backed by a real directory, so the first case is turned down for the
    // kind of drive and not because the path is missing.
    platform::SetDiscsForTest({{'Q', platform::DRIVE_CDROM, std::string(VELM_BINARY_DIR), "DISC"}});
    const std::string again = SJ("@n@cffffffもう一度インストール先を変更して下さい");
    struct Case {
        std::string path;
        int64_t total;
        int result;
        std::string pane;
    } cases[] = {
        {"Q:\\game\\", 0, 0, SJ("[現在のパス]@n#DISPLAYPATH@n") + "@cff0000" + SJ("@nハードディスクではありません！") + again},
        {"C:\\game\\", int64_t(1) << 50, 0, SJ("[現在のパス]@n#DISPLAYPATH@n") + "@cff0000" + SJ("@n空き容量が足りません！") + again},
        {"C:\\" + std::string(260, 'a'), 0, 0, SJ("[現在のパス]@n#DISPLAYPATH@n") + "@cff0000" + SJ("@nパスが長すぎます！") + again},
        {"C:\\game\\", 0, 1, "Own text"},
    };
    // Three failures in a row come before the success on purpose: each message replaces the page's
    // text, and the last case gets Own text back only if the text saved was the page's and not an
    // earlier message. The long path has 3 + 260 = 263 characters and needs no space, so its
    // length alone refuses it.
    for (const Case& k : cases) {
        c_->spaceTotal = k.total;
        EXPECT_EQ(c_->CheckInstallPath(k.path), k.result) << k.path.substr(0, 12);
        EXPECT_EQ(p.paneText->paneText.view(), k.pane) << k.path.substr(0, 12);
    }
    // Once a folder is accepted, nothing is left marked as saved for this page.
    EXPECT_EQ(c_->savedPaneFlags[0], 0);
}

TEST_F(SetupPages, QuitQuestions) {
    SetupPage& p = AddPage(10, "T");
    AddItem(p, Item(kActionExit, "Quit", "QuitHelp"));
    struct Case {
        int32_t state, uninstall, reason, answer;
        const char* text;
        int result;
        bool closed;
    } cases[] = {
        {kStateReady, 0, 16, platform::IDNO, "終了しますか？", 1, false},
        {kStateReady, 0, 16, platform::IDYES, "終了しますか？", 1, true},
        {kStateReady, 0, 0, 0, nullptr, 1, true},
        {kStateCopyDisc1, 1, 0, 0, "アンインストールは中断できません！", 1, false},
        {kStateCopyDisc1, 1, 16, 0, "アンインストールは中断できません！", 1, false},
        {kStateCopyDisc2, 0, 16, platform::IDNO, "中断しますか？", 1, false},
        {kStateCopyDisc2, 0, 0, platform::IDYES, "中断しますか？", 0, true},
        {kStateSuccess, 0, 16, 0, nullptr, 1, true},
    };
    for (const Case& k : cases) {
        // A case that quits destroys the window, so the next one needs a new one. Fixture and
        // controller must get the same handle, or the closed check would look at a different
        // window.
        if (!platform::IsWindow(window_)) window_ = c_->window = platform::CreateMainWindow("t", Plain);
        boxes_.entries.clear();
        boxes_.answers = {k.answer};
        c_->state = k.state;
        c_->uninstallMode = k.uninstall;
        // Only breaking off a copy with reason 0 and a yes returns 0. Reason 0 skips the question
        // when ready but not while copying, and uninstalling refuses for both reasons.
        EXPECT_EQ(c_->ConfirmQuit(k.reason), k.result) << k.state << " " << k.reason;
        if (k.text) {
            ASSERT_EQ(boxes_.entries.size(), 1u);
            EXPECT_EQ(boxes_.entries[0].text, SJ(k.text));
        } else {
            EXPECT_TRUE(boxes_.entries.empty());
        }
        EXPECT_EQ(!platform::IsWindow(window_), k.closed) << k.state << " " << k.reason;
    }
    // Escape quits through area 91 without asking.
    window_ = c_->window = platform::CreateMainWindow("t", Plain);
    c_->state = kStateReady;
    boxes_.entries.clear();
    // The areas were bound to the window of SetUp, which is gone, so they are bound to the new one
    // before the escape area is registered.
    c_->hotSpots.Bind(window_);
    c_->RegisterEscapeHotSpot();
    Key(platform::VK_ESCAPE);
    EXPECT_TRUE(boxes_.entries.empty());
    EXPECT_FALSE(platform::IsWindow(window_));
}

}  // namespace

namespace {

// A reset leaves no clickable area behind: a script loaded after it starts from none.
TEST_F(SetupPages, ResetRemovesEveryArea) {
    OptionsPage(10, 40);
    c_->RegisterEscapeHotSpot();
    ASSERT_EQ(c_->DrawPage(), 1);
    const int areas[] = {15, 16, 45, 46, 50, 51, 91};
    // An area that does not exist reports x = -1. Checking first that each one is there keeps the
    // check after Reset from passing on areas that were never made.
    for (int k : areas) ASSERT_GE(c_->hotSpots.AreaRect(k).x, 0) << k;
    c_->Reset();
    for (int k : areas) EXPECT_EQ(c_->hotSpots.AreaRect(k).x, -1) << k;
}

}  // namespace

namespace {

// The folder item opens a folder dialog where the chosen folder is, and the choice
// becomes the installation folder.
TEST_F(SetupPages, TheFolderItemOpensTheFolderDialog) {
    const std::string native = std::string(VELM_BINARY_DIR) + "/pages_folder";
    // Starts from an empty tree so that games is the only subfolder and therefore the first entry
    // in the dialog.
    std::system(("rm -rf '" + native + "' && mkdir -p '" + native + "/games'").c_str());
    const std::string root = platform::WindowsPathFromNative(native);
    SetupPage& p = AddPage(10, "Where");
    p.kind = kPageSelect;
    AddItem(p, Item(kActionSelect, "Folder", "FolderHelp"));
    p.paneText = std::make_unique<OptionBlock>();
    p.paneText->paneText.Assign("Own text");
    c_->installRoot.Assign(root + "\\");
    SubProgRegister(window_, "t");
    platform::ClearBrowseAnswerForTest();
    std::string opened;
    // The hook works the dialog while ActivateMenuItem is still waiting for it, so it has to press
    // OK itself. The edit field is read before the click, while it still holds the starting
    // folder.
    platform::SetFolderDialogHookForTest([&](platform::WindowHandle d) {
        opened = platform::headless::DialogItemText(d, platform::kFolderEdit);
        platform::headless::ClickDialogItem(d, platform::kFolderFirstEntry);
        platform::headless::ClickDialogItem(d, platform::IDOK);
    });
    EXPECT_EQ(c_->ActivateMenuItem(0), 1);
    // The hook refers to the local opened, so it must be removed before the test returns.
    platform::SetFolderDialogHookForTest(nullptr);
    SubProgRegister(0, "");
    // The dialog starts at the root without its trailing backslash, while the stored choice below
    // ends in one again.
    EXPECT_EQ(opened, root);
    EXPECT_EQ(c_->installRoot.view(), root + "\\games\\");
    EXPECT_EQ(p.nextPage, 1);
}

}  // namespace
