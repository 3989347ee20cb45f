// The game's manager objects. They are built in this order before WinMain runs and
// destroyed in the reverse order after it returns; within one file C++ keeps that order,
// so every manager's global belongs here, in its row:
//   1 g_FontFaceNames   2 g_AppContext   3 g_InputState   4 g_Transition
//   5 g_SystemData      6 g_SaveData     7 g_Scenario     8 g_MessageWindow
//   9 g_DefineData     10 g_Overlay     11 g_EnvEffect   12 g_SelectWindow
//  13 g_FlagWindow
// Rows without a definition below are defined by their own subsystem until they move here.
#include "app/AppContext.h"
#include "app/FlagWindow.h"
#include "app/InputState.h"
#include "app/SystemData.h"

// 1 g_FontFaceNames: message/
AppContext g_AppContext;   // 2
InputState g_InputState;   // 3
// 4 g_Transition: effects/
SystemData g_SystemData;   // 5
// 6 g_SaveData, 7 g_Scenario: script/
// 8 g_MessageWindow: message/
// 9 g_DefineData: script/
// 10 g_Overlay, 11 g_EnvEffect: effects/
// 12 g_SelectWindow: message/
FlagWindow g_FlagWindow;  // 13
