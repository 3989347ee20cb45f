#pragma once

// A folder chooser of our own on the dialog service: the folder's path in an edit, its
// sub-folders as buttons (eight a page), up, go to the typed folder, OK and Cancel. It
// runs modally over its owner: the owner's key and mouse input is dropped meanwhile, and
// a close request or the end of the program cancels the choice and is passed on.
// Paths are Windows-style Shift-JIS strings.

#include <functional>
#include <string>

#include "platform/Window.h"

namespace platform {

// Control ids, for tests driving the dialog.
constexpr int32_t kFolderEdit = 100;
constexpr int32_t kFolderUp = 101;
constexpr int32_t kFolderGo = 103;
constexpr int32_t kFolderFirstEntry = 110; // to kFolderFirstEntry + kFolderEntries - 1
constexpr int32_t kFolderEntries = 8;
constexpr int32_t kFolderPrevious = 120;
constexpr int32_t kFolderNext = 121;

// The folder chosen (as typed or reached, without a trailing "\" unless a root), or ""
// when cancelled or when no dialog can be shown. start is where it opens ("C:\" when it
// is no folder).
std::string ChooseFolder(WindowHandle owner, const std::string& titleSjis, const std::string& startSjis);

// Tests: called with the dialog at every turn of its modal loop (null: none).
void SetFolderDialogHookForTest(std::function<void(WindowHandle dialog)> hook);

} // namespace platform
