/*
 * Declares the story screen, whose methods are split between the frame loop and the input maps and
 * share the public fields below. Two values steer it independently: state names the step that Run
 * carries out, and mode says how the text goes on during play. The input handlers work on items,
 * the selection shared by pointer and keyboard, and leave to the next Run whatever a changed state
 * asks for.
 */
#pragma once

#include <cstdint>

#include "app/Screen.h"
#include "screens/ConfirmBox.h"

class DrawingSurface;

// How the text road behaves.
using GameMode = int32_t;
inline constexpr GameMode kModeNormal = 1;
inline constexpr GameMode kModeLoadedFromTitle = 2;
// SetMode refuses a pause for the whole range from kModeAuto to kModeSkip, so a new mode numbered
// 4 or 5 would fall under that rule.
inline constexpr GameMode kModeAuto = 3;
inline constexpr GameMode kModeSkip = 6;
inline constexpr GameMode kModeReplay = 7;
inline constexpr GameMode kModeMovieKeyWait = 8;
inline constexpr GameMode kModeCutMovie = 9;
inline constexpr GameMode kModeKeyWait = 11;
inline constexpr GameMode kModePaused = 12;
// A request to SetMode that ends a pause, not a mode to be in.
inline constexpr GameMode kModeTextComplete = 13;
inline constexpr GameMode kModeIdle = 15;
inline constexpr GameMode kModeFromLoad = 17;
inline constexpr GameMode kModeEvent = 18;

// Screen 2: the story is played here.
class GameScreen : public Screen {
public:
    // Run states.
    static constexpr int32_t kStateSetUp = 0;
    static constexpr int32_t kStateBarSetUp = 1;
    static constexpr int32_t kStatePlay = 2;
    static constexpr int32_t kStateScriptWait = 3;
    static constexpr int32_t kStateBacklogOpen = 7;
    static constexpr int32_t kStateBacklog = 8;
    static constexpr int32_t kStateBacklogDrag = 9;
    static constexpr int32_t kStateQuitBox = 10;
    static constexpr int32_t kStateTitleBox = 11;
    static constexpr int32_t kStateEvent = 12;

    // The button bar: eight rectangles at x 712, y 464 + 15 i.
    static constexpr int32_t kBarButtonCount = 8;
    static constexpr int32_t kBarX = 712;
    static constexpr int32_t kBarY = 464;
    static constexpr int32_t kBarStep = 15;
    static constexpr int32_t kBarWidth = 69;
    static constexpr int32_t kBarHeight = 13;
    // The order is the rectangle number and also the place from top to bottom, so moving an entry
    // moves its button.
    enum BarButton : int32_t { kBarSave, kBarLoad, kBarConfig, kBarSkip, kBarBacklog, kBarAuto, kBarVoice, kBarTitle };
    // Hits from here up are choices. The bar uses 0 to 7, so a bar button is never taken for a
    // choice.
    static constexpr int32_t kFirstChoiceRect = 11;
    static constexpr int32_t kYes = 19;
    static constexpr int32_t kNo = 20;

    GameScreen() = default;
    ~GameScreen() override;

    // The rest is prepared by the set-up states on the next calls of Run.
    void Reset() override { state = kStateSetUp; }
    void Release() override;
    int32_t Run() override;
    int32_t GetMode() override { return mode; }
    void SetMode(int32_t request) override;
    void ClearSelection() override { items = ConfirmItems(); }
    void SetLineWait(int32_t wait) override { lineWait = wait; }
    void SetShownEntry(int32_t entry) override { shownEntry = entry; }

    // The text road.
    void Advance();
    void StartAuto();
    void ArmAutoTimer();
    int32_t AutoTimerElapsed();
    void StartLineTimer();
    int32_t LineTimerElapsed();
    int32_t CanDrawWindow();
    void HandleChoiceInput();
    void UpdateChoiceHover();

    // Input maps, backlog, boxes and the ways out.
    void HandleInput();
    void HandleAutoInput();
    void HandlePausedInput();
    void HandleBacklogInput();
    void BeginBacklogDrag();
    void CloseBacklog();
    void OpenTitleConfirm();
    void OpenQuitConfirm();
    void HandleConfirmInput();
    void DrawConfirmButtons();
    void OpenConfig();
    void OpenSave();
    void OpenLoad();

    int32_t state = kStateSetUp;
    // The state to go back to when a script wait ends.
    int32_t savedState = 0;
    GameMode mode = 0;
    // The mode to go back to when SetMode ends a pause.
    GameMode keptMode = 0;
    // The entry whose voice is replayed on request; set to 0 when auto starts or the story is
    // left.
    int32_t shownEntry = 0;
    // keyIndex changes its meaning: a choice counted from 0 while choices are open, a rectangle
    // number in the backlog.
    ConfirmItems items;
    // Counts only while autoArmed is set.
    uint32_t autoDeadline = 0;
    int32_t autoArmed = 0;
    // The time when the next glyphs are due; 0 makes them due at once.
    uint32_t nextTextStep = 0;
    // The script's own wait per typing step in ms; 0 leaves it to the text speed setting.
    int32_t lineWait = 0;
    ConfirmBox box;
    ScreenFont boxFont{"", 18, 9};

private:
    void SetUp();
    void SetUpBar();
    void Play();
    void ScriptWait();
    void EndFrame();
    void TypewriterStep();
    void AutoStep();
    void SkipStep();
    void StartSkip();
    void DrawAllGlyphs();
    void ShowWindowWithText();
    void ToggleWindow();
    void BarButtonAction(int32_t button);
    void BeginInputStep();
    void EndInputStep();
    void RunScript();
    void OpenConfirm(const ConfirmBoxUse& use);
    // The save (0) or the load (1) page, unless this is a replay.
    void OpenSaveLoad(int32_t loadMode);
    void ChooseConfirm(int32_t item);

    // Keeps a second set-up from initialising the box again.
    bool initialised = false;
};
