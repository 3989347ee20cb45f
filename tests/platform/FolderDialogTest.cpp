// The folder chooser of our own, driven as a person would through its controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/FolderDialog.h"
#include "platform/Shell.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessDialog.h"

namespace {

using namespace platform;

int g_ownerKeys = 0;

LResult Owner(WindowHandle h, uint32_t m, WParam wp, LParam lp) {
    if (m == WM_KEYDOWN) ++g_ownerKeys;
    return DefWindowProc(h, m, wp, lp);
}

class FolderDialog : public ::testing::Test {
protected:
    void SetUp() override {
        UseBackend(BackendKind::Headless);
        headless::Reset();
        headless::ResetDialogs();
        // A folder of each test's own: ctest runs them in parallel processes.
        native_ = std::string(VELM_BINARY_DIR) + "/folder_dialog_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + native_ + "' && mkdir -p '" + native_ + "/games/old' '" + native_ + "/.hidden'").c_str());
        for (int i = 0; i < 9; ++i) std::system(("mkdir -p '" + native_ + "/more/d" + std::to_string(i) + "'").c_str());
        std::system(("touch '" + native_ + "/file.txt'").c_str());
        root_ = WindowsPathFromNative(native_);
        owner_ = CreateMainWindow("owner", Owner);
        g_ownerKeys = 0;
    }
    void TearDown() override {
        SetFolderDialogHookForTest(nullptr);
        if (IsWindow(owner_)) DestroyWindow(owner_);
    }
    // Runs the chooser; each turn of its loop takes the next step (a step that returns
    // false is taken again at the next turn).
    std::string Choose(std::vector<std::function<void(WindowHandle)>> steps, const std::string& start) {
        size_t next = 0;
        SetFolderDialogHookForTest([&](WindowHandle d) {
            if (next < steps.size()) steps[next++](d);
        });
        return ChooseFolder(owner_, "Choose", start);
    }
    std::vector<std::string> Entries(WindowHandle d) {
        std::vector<std::string> out;
        for (int32_t k = 0; k < kFolderEntries; ++k)
            if (IsDlgItemVisible(d, kFolderFirstEntry + k)) out.push_back(headless::DialogItemText(d, kFolderFirstEntry + k));
        return out;
    }
    std::string native_, root_;
    WindowHandle owner_ = 0;
};

TEST_F(FolderDialog, FoldersAreEnteredLeftTypedAndChosen) {
    const std::string chosen = Choose(
        {[&](WindowHandle d) {
             // Folders only, hidden ones left out, in name order; the path in the edit.
             EXPECT_EQ(headless::DialogItemText(d, kFolderEdit), root_);
             EXPECT_EQ(Entries(d), (std::vector<std::string>{"games", "more"}));
             EXPECT_FALSE(IsDlgItemVisible(d, kFolderNext));
             headless::ClickDialogItem(d, kFolderFirstEntry + 1);
         },
         [&](WindowHandle d) {
             // Nine sub-folders: eight, then the ninth on the next page.
             EXPECT_EQ(headless::DialogItemText(d, kFolderEdit), root_ + "\\more");
             EXPECT_EQ(Entries(d).size(), 8u);
             ASSERT_TRUE(IsDlgItemVisible(d, kFolderNext));
             headless::ClickDialogItem(d, kFolderNext);
             EXPECT_EQ(Entries(d), (std::vector<std::string>{"d8"}));
             EXPECT_TRUE(IsDlgItemVisible(d, kFolderPrevious));
             headless::ClickDialogItem(d, kFolderUp);
             EXPECT_EQ(headless::DialogItemText(d, kFolderEdit), root_);
             // The owner's input waits while the chooser is open.
             PostMessage(owner_, WM_KEYDOWN, VK_RETURN, 0);
         },
         [&](WindowHandle d) {
             // A typed folder that exists is gone to; one that does not stays typed for OK.
             SetDlgItemText(d, kFolderEdit, (root_ + "\\games\\old").c_str());
             headless::ClickDialogItem(d, kFolderGo);
             EXPECT_TRUE(Entries(d).empty());
             headless::ClickDialogItem(d, kFolderUp);
             SetDlgItemText(d, kFolderEdit, (root_ + "\\games\\new one").c_str());
             headless::ClickDialogItem(d, IDOK);
         }},
        root_ + "\\");
    EXPECT_EQ(chosen, root_ + "\\games\\new one");
    EXPECT_EQ(g_ownerKeys, 0);
}

TEST_F(FolderDialog, CancelAndClosingTheOwnerChooseNothing) {
    EXPECT_EQ(Choose({[](WindowHandle d) { headless::ClickDialogItem(d, IDCANCEL); }}, root_), "");
    EXPECT_EQ(Choose({[](WindowHandle d) { headless::ClickDialogCloseBox(d); }}, root_), "");
    // An empty folder name is no choice: the dialog stays until it is cancelled.
    EXPECT_EQ(Choose({[](WindowHandle d) {
                          SetDlgItemText(d, kFolderEdit, "");
                          headless::ClickDialogItem(d, IDOK);
                      },
                      [](WindowHandle d) { headless::PressDialogKey(d, VK_ESCAPE); }},
                     root_),
              "");
    // The owner's close box during the choice: no folder, and the owner still gets it.
    EXPECT_EQ(Choose({[&](WindowHandle) { PostMessage(owner_, WM_CLOSE, 0, 0); }}, root_), "");
    Message m;
    ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CLOSE);
    // A start that is no folder opens at the home drive.
    const std::string at = Choose({[](WindowHandle d) {
                                      EXPECT_EQ(headless::DialogItemText(d, kFolderEdit), "C:\\");
                                      headless::ClickDialogItem(d, IDOK);
                                  }},
                                  root_ + "\\file.txt");
    EXPECT_EQ(at, "C:\\");
}

// Without the desktop's own chooser, a folder choice opens ours.
TEST_F(FolderDialog, BrowsingWithoutAnAnswerShowsTheDialog) {
    ClearBrowseAnswerForTest();
    int turns = 0;
    SetFolderDialogHookForTest([&](WindowHandle d) {
        ++turns;
        headless::ClickDialogItem(d, IDOK);
    });
    EXPECT_EQ(BrowseForFolder("Choose", owner_, root_), root_);
    EXPECT_EQ(turns, 1);
}

}  // namespace
