// The installer's two small dialogs.
#include "installer/SetupController.h"
#include "installer/SetupMain.h"
#include "installer/SetupTexts.h"
#include "platform/Shell.h"

int ShowFileListNotice() {
    platform::ShowTimedNotice(g_SetupController.window, SJ("ファイルリスト追加中・・・"), 1500);
    return 1;
}

int ShowGameMenu() {
    const std::vector<std::string> buttons = {SJ("ゲーム開始"), SJ("アンインストール"), SJ("終了")};
    const int r = platform::ChooseButton(g_SetupController.window, SJ("ゲームメニュー"), std::string(), buttons);
    return r;  // 1, 2, 3, or 0 when closed; Escape reads as the last button
}
