#pragma once
// The FLAG WINDOW: a modeless dialog that shows and edits the local flags of the current
// game state and the global flags of the settings, fifty a page, and highlights the
// flag the script changed last.
#include <cstdint>

#include "platform/Dialog.h"

// Where the flags and the chime come from: by default the game's current game state,
// its settings and its application context.
class FlagWindowSources {
public:
    virtual ~FlagWindowSources() = default;
    virtual int32_t* LocalFlags() = 0;  // 800
    virtual int32_t* GlobalFlags() = 0; // 800
    virtual void PlayChime() = 0;
};

class FlagWindow {
public:
    static constexpr uint16_t kNoFlag = 0xFFFF;
    static constexpr char kLocalPanel = '=';
    static constexpr char kGlobalPanel = '>';
    static constexpr int32_t kRows = 10;
    static constexpr int32_t kColumns = 5;
    static constexpr int32_t kPerPage = kRows * kColumns;
    static constexpr int32_t kLastPage = 6;
    static constexpr int32_t kFlagCount = 800;

    // Control ids.
    static constexpr int32_t kLocalPrev = 1101, kLocalNext = 1102;
    static constexpr int32_t kGlobalPrev = 1203, kGlobalNext = 1204;
    static constexpr int32_t kToggleGlobal = 1205;
    static constexpr int32_t kLocalEditLabel = 1206, kLocalEdit = 1207, kLocalSet = 1210;
    static constexpr int32_t kGlobalEditLabel = 1208, kGlobalEdit = 1209, kGlobalSet = 1211;

    FlagWindow() = default;
    virtual ~FlagWindow();
    FlagWindow(const FlagWindow&) = delete;
    FlagWindow& operator=(const FlagWindow&) = delete;

    // Null: the game's own flags and chime.
    void SetSources(FlagWindowSources* sources) { this->sources = sources; }

    void Attach(platform::WindowHandle dialog);
    void RefreshAll();
    void FillLocalPage();
    void FillGlobalPage();
    void ShowLocalPage();
    void ShowGlobalPage();
    void PrevLocalPage();
    void NextLocalPage();
    void PrevGlobalPage();
    void NextGlobalPage();
    // The flag under a point of the dialog's client area (pixels), and its panel;
    // kNoFlag outside the value columns.
    uint16_t HitTest(int32_t x, int32_t y, char* panel) const;
    int32_t GetFlag(char panel, uint16_t index);
    void SetFlag(char panel, uint16_t index, int32_t value);
    platform::BrushHandle OnCtlColorStatic(uintptr_t deviceContext, platform::WindowHandle control) const;
    void OnFlagChanged(char panel, uint16_t index);
    void DeleteBrush();

    // The dialog procedure's work; FlagWindowProc hands g_FlagWindow every message.
    platform::LResult HandleMessage(platform::WindowHandle dialog, uint32_t message, platform::WParam wParam,
                                    platform::LParam lParam);

    int32_t localLabelIds[kPerPage] = {};
    int32_t globalLabelIds[kPerPage] = {};
    int32_t localValueIds[kPerPage] = {};
    int32_t globalValueIds[kPerPage] = {};
    int32_t localPage = 0;
    int32_t globalPage = 0;
    platform::WindowHandle dialog = 0;
    platform::BrushHandle highlightBrush = 0;
    platform::WindowHandle highlightLocalControl = 0;
    platform::WindowHandle highlightGlobalControl = 0;
    int32_t expanded = 0;
    uint16_t highlightLocalFlag = kNoFlag;
    uint16_t highlightGlobalFlag = kNoFlag;
    platform::Rect localColumns[kColumns] = {};
    platform::Rect globalColumns[kColumns] = {};

private:
    int32_t* Flags(char panel);
    void FillPage(bool global, bool highlight);
    void OnSet(bool global);
    void OnCellClick(int32_t x, int32_t y);

    FlagWindowSources* sources = nullptr;
};

extern FlagWindow g_FlagWindow;

platform::LResult FlagWindowProc(platform::WindowHandle dialog, uint32_t message, platform::WParam wParam,
                                 platform::LParam lParam);

// Dialog 101, "FLAG WINDOW".
const platform::DialogTemplate& FlagWindowTemplate();
