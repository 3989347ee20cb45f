#pragma once
// The running-scenario display: a modeless dialog of 26 lines in which the interpreter
// shows the script source around the line it runs, the current one in the thirteenth
// (control 1223), beside the "＊".
#include <cstdint>

#include "platform/Dialog.h"

inline constexpr int32_t kScenarioWindowFirstLine = 1211;
inline constexpr int32_t kScenarioWindowLines = 26;

platform::LResult ScenarioWindowProc(platform::WindowHandle dialog, uint32_t message, platform::WParam wParam,
                                     platform::LParam lParam);

// Dialog 106, "実行中のシナリオ表示".
const platform::DialogTemplate& ScenarioWindowTemplate();

// The dialog the interpreter writes its lines into (0 none), and one line of it.
platform::WindowHandle ScenarioWindowHandle();
void SetScenarioWindowHandle(platform::WindowHandle dialog);
void SetScenarioWindowLine(int32_t controlId, const char* textSjis);
