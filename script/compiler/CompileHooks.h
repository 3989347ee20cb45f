#pragma once
// Seams of the game's compile binding, set by the subsystems that own the answer:
// the definition data's system-parts test and the progress line drawn into the
// main window at (0, 0). Null: no system parts, no progress drawn.
extern bool (*g_CompileSystemPartsHook)(const char* name);
extern void (*g_CompileProgressHook)(const char* textSjis);
