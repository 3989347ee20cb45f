#pragma once
// Screen 7: six pages of ten save slots, in save mode or load mode, with the
// overwrite and delete-all boxes.
#include <cstdint>
#include <string>

#include "app/Screen.h"
#include "engine/Rect.h"
#include "screens/ConfirmBox.h"

class DrawingSurface;
class SaveData;
struct SaveRecord;

// The calls this screen makes into the save store and the few managers that the
// shared screen calls do not cover. The default binds the game's objects; tests
// bind a fake.
class SaveLoadCalls {
public:
    virtual ~SaveLoadCalls() = default;
    // The save store: null is the game's.
    SaveData* store = nullptr;
    SaveData& Store();
    // Slot i of the store (0-99); null outside.
    virtual const SaveRecord* Slot(int32_t i);
    virtual const SaveRecord& Current();
    virtual int32_t SaveToSlot(int32_t i);
    // 1 or 2 resumed, -1 refused.
    virtual int32_t LoadFromSlot(int32_t i);
    // Every one of the 100 slots cleared and the file written.
    virtual void ResetAllSlots();
    // The message window drawn onto the choice window's background copy.
    virtual void DrawWindowOnChoiceBackground();
    // Global flag 10: movies are skipped.
    virtual int32_t MoviesSkipped();
    virtual void SetMessageFrameStyle(int32_t style);
    virtual void PlayMovieRemember(const char* name, const int32_t rect[4]);
};

// The binding the screen uses; null binds the game's objects again.
void SetSaveLoadCalls(SaveLoadCalls* calls);
SaveLoadCalls& CurrentSaveLoadCalls();

class SaveLoadScreen : public Screen {
public:
    static constexpr int32_t kStateSetUp = 0;
    static constexpr int32_t kStateLayout = 1;
    static constexpr int32_t kStateIdle = 3;
    static constexpr int32_t kStateOverwriteBox = 4;
    static constexpr int32_t kStateDeleteBox = 5;

    static constexpr int32_t kPageCount = 6;
    static constexpr int32_t kRowCount = 10;
    // Items: rows 0-9, tabs 15-20, then these.
    static constexpr int32_t kFirstTab = 15;
    static constexpr int32_t kLoadPage = 30;
    static constexpr int32_t kSavePage = 31;
    static constexpr int32_t kDeleteAll = 32;
    static constexpr int32_t kBack = 33;
    static constexpr int32_t kNo = 34;
    static constexpr int32_t kYes = 35;

    static constexpr const char* kSaveSheet = "p_save";
    static constexpr const char* kLoadSheet = "p_load";
    static constexpr uint32_t kCaptionShadow = 0xFF888888;
    static constexpr uint32_t kCaptionColour = 0xFF444444;
    static constexpr float kTabOpacity = 0.7f;

    // Where row r and tab t lie on the screen.
    static Rect RowRect(int32_t row);
    static Rect TabRect(int32_t tab);
    // The item an arrow key (37-40) moves the keyboard item to.
    static int32_t ArrowTarget(int32_t current, int32_t code);
    // "NO DATA", or the date, " - ", the title, a full-width space and the memo.
    static std::string FormatSlotCaption(const SaveRecord& record);
    // Only a used byte of 1 is a saved game, as the store's load accepts.
    static int32_t IsSlotUsed(const SaveRecord& record);

    SaveLoadScreen() = default;
    ~SaveLoadScreen() override;

    void Reset() override { state = kStateSetUp; }
    void Release() override;
    int32_t Run() override;
    void SetMode(int32_t screen) override { returnScreen = screen; }
    void SetLoadMode(int32_t loadMode) override { mode = loadMode; }

    void FormatSlotCaption(int32_t slot, std::string& out);
    void Init();
    void SetHitAreas();
    void DrawPage(DrawingSurface* target);
    void DrawHover();
    // Returns 1 when the page stays as it was (redraw with the hover), 0 otherwise.
    int32_t ChooseItem(int32_t item);
    void OnSlotClick(int32_t row);
    void BackToIdle();
    void Leave(int32_t afterLoad);
    void HandleInput();
    void HandleConfirmInput();
    void DrawConfirmButtons();

    int32_t state = kStateSetUp;
    ConfirmItems items;
    int32_t returnScreen = 1;
    int32_t page = 0;
    int32_t chosenRow = -1;
    int32_t mode = 0;
    DrawingSurface* workSurface = nullptr;
    DrawingSurface* pageSheet = nullptr;
    // The box's text and colour surfaces (800x60), shared by the slot captions.
    DrawingSurface* captionText = nullptr;
    DrawingSurface* captionColourSurface = nullptr;
    ConfirmBox box;
    ScreenFont font{"", 20, 10};

private:
    void LoadSheet();
    void RestoreWork();
    // The hover drawn and presented at once.
    void ShowHover();
    void FullRedraw(int32_t transition);
    void SwitchMode(int32_t loadMode);
    void OpenBox(const ConfirmBoxUse& use);
    void Load(int32_t slot);
};
