// The game's manager objects. They are built in this order before WinMain runs and
// destroyed in the reverse order after it returns. C++ keeps that order only within one
// file, so every manager's global is defined here, in its row, whatever the link order.
// The platform's own state is never destroyed, so it outlives them all.
#include "app/AppContext.h"
#include "app/FlagWindow.h"
#include "app/FrameTrace.h"
#include "app/Globals.h"
#include "app/InputState.h"
#include "app/SystemData.h"
#include "effects/EnvEffect.h"
#include "effects/Overlay.h"
#include "effects/Transition.h"
#include "message/FontFaceNames.h"
#include "message/MessageWindow.h"
#include "message/SelectWindow.h"
#include "script/DefineData.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

namespace {

// Rows as they were built; static storage is zero before any constructor runs.
int32_t g_builtRows[kManagerCount];
int32_t g_builtCount;

// A mark after each manager: built just after it, destroyed just before it.
struct Row {
    explicit Row(int32_t row) : row(row) {
        if (g_builtCount < kManagerCount)
            g_builtRows[g_builtCount++] = row;
    }
    ~Row() { FrameTrace("manager destroyed " + std::to_string(row)); }
    int32_t row;
};

}  // namespace

String g_FontFaceNames[kFontFaceNameCapacity];
Row g_Row1(1);
AppContext g_AppContext;
Row g_Row2(2);
InputState g_InputState;
Row g_Row3(3);
Transition g_Transition;
Row g_Row4(4);
SystemData g_SystemData;
Row g_Row5(5);
SaveData g_SaveData;
Row g_Row6(6);
Scenario g_Scenario;
Row g_Row7(7);
MessageWindow g_MessageWindow;
Row g_Row8(8);
DefineData g_DefineData;
Row g_Row9(9);
Overlay g_Overlay;
Row g_Row10(10);
EnvEffect g_EnvEffect;
Row g_Row11(11);
SelectWindow g_SelectWindow;
Row g_Row12(12);
FlagWindow g_FlagWindow;
Row g_Row13(13);

std::string BuiltManagers() {
    std::string rows;
    for (int32_t i = 0; i < g_builtCount; ++i) {
        if (i) rows += ' ';
        rows += std::to_string(g_builtRows[i]);
    }
    return rows;
}
