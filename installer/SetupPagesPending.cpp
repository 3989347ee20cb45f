// The page, image, engine and after-installation operations the start-up and the main
// loop call. Until those parts land the installer shows an empty window and ends on its
// close box; this file goes away with them.
#include "installer/SetupController.h"
#include "installer/SetupMain.h"

int SetupController::SelectStartPage() { return 1; }
void SetupController::MenuTick() { inputWord = 0; }
int SetupController::InstallTick() { return 0; }
int SetupController::UninstallTick() { return 0; }
void SetupController::FinishInstall(int success) { state = success ? kStateSuccess : kStateFailure; }
void SetupController::DrawWholePage() {}
void SetupController::RedrawPane() {}
void SetupController::DrawMenu() {}
void SetupController::RegisterMenuHotSpots() {}
int SetupController::ConfirmQuit(int) {
    platform::DestroyWindow(window);
    return 1;
}
int SetupController::CopyInstaller() { return 0; }
void SetupController::AddDisc2Files(char) {}
void SetupController::AddDisc3Files(char) {}
