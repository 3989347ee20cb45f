// The page, image, engine and after-installation operations the start-up and the main
// loop call. Until those parts land the installer shows an empty window and ends on its
// close box; this file goes away with them.
#include "installer/SetupController.h"
#include "installer/SetupMain.h"

int SetupController::InstallTick() { return 0; }
int SetupController::UninstallTick() { return 0; }
void SetupController::FinishInstall(int success) { state = success ? kStateSuccess : kStateFailure; }
int SetupController::CopyInstaller() { return 0; }
void SetupController::AddDisc2Files(char) {}
void SetupController::AddDisc3Files(char) {}
int SetupController::StartInstall(int32_t, int32_t) { return 0; }
void SetupController::ClearFileList() {}
int SetupController::BuildFileList() { return 1; }
int SetupController::CheckInstallRecord() { return 0; }
int SetupController::LaunchGame() { return 0; }
void SetupController::PostInstallActions() {}
