#include "installer/SetupController.h"

SetupController g_SetupController;

SetupController::SetupController() {
    history.fill(-1);
    SetDefaultColours();
}

SetupController::~SetupController() { Reset(); }

void SetupController::SetDefaultColours() {
    selectColour.Assign("ffff00");
    menuColour.Assign("ff9933");
    opTitleColour.Assign("00ffaa");
    opSelectColour.Assign("55ddff");
    installColour.Assign("ff00ff");
    errorColour.Assign("ff0000");
}

void SetupController::Reset() {
    if (copySource) platform::CloseFile(copySource);
    if (copyDest) platform::CloseFile(copyDest);
    copySource = copyDest = 0;
    runActive = 0;  // a finish after the reset has nothing left to undo
    launchFolder.Clear();
    filePath.Clear();
    uninstallMode = 0;
    installStartPage = -1;
    uninstallStartPage = -1;
    for (int i = 0; i < 5; ++i) history[i] = -1;
    historyDepth = 0;
    itemTextIndex = -1;
    firstPreset = -1;
    installRoot.Clear();
    // Empty, as after construction: the first page then makes it "quor\games\", so a
    // script loaded after a rejected one installs where it would have at first.
    installSubFolder.Clear();
    savedPaneFlags.fill(0);
    for (auto& t : savedPaneTexts) t.Clear();
    caption.Clear();
    backgroundName.Clear();
    menuRect = paneRect = helpRect = SetupRect();
    for (auto& p : pages) p.Clear();
    lastPage = -1;
    for (auto& t : texts) t = TextEntry();
    lastText = -1;
    window = 0;
    state = kStateBeforeStart;
    focus = -1;
    lastHotSpotCode = -1;
    previousFocus = -1;
    hotSpots.RemoveAll();
    tokenizer.Release();
    for (auto& i : images) i.Release();
}
