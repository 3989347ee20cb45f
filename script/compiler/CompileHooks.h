#pragma once
// The progress line "処理済みの行：" and the line number, drawn into the main window at
// (0, 0) while the scenario compiles; null draws nothing. Set by whoever owns the
// window's text output.
extern void (*g_CompileProgressHook)(const char* textSjis);
