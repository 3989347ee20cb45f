#pragma once
// The records "install.ist" is parsed into: texts, pages with their menu items,
// option panes and install blocks.
#include <array>
#include <cstdint>
#include <memory>

#include "installer/FixedText.h"

using SetupText = FixedText<1000>;  // texts, labels, titles, pane text
using SetupPath = FixedText<260>;   // file names, paths, disc labels

enum PageKind : int32_t { kPageNormal = 0, kPageSelect = 1, kPageSuccess = 4, kPageFailure = 5 };

// -1 show a text in the pane, 0 exit, 1 back, 2 choose the folder, 3 start the game,
// 10 or more: go to that page.
enum ItemAction : int32_t { kActionText = -1, kActionExit = 0, kActionReturn = 1, kActionSelect = 2, kActionGame = 3 };

enum OptionKind : int32_t {
    kOptionOther = 0,
    kOptionPath = 1,
    kOptionPathSilent = 2,
    kOptionShortcut = 3,
    kOptionSaveData = 4,
    kOptionCg = 5,
    kOptionReadme = 6,
    kOptionExecute = 7,
    kOptionMaterial = 8,
};

struct TextEntry {
    int32_t id = 0;
    int32_t length = 0;
    SetupText text;
};

struct SetupMenuItem {
    int32_t action = kActionText;
    int32_t secondPage = -1;
    int32_t textId = -1;
    int32_t partCounter = 0;
    SetupText text;
    SetupText label;
    SetupText help;
};

struct SetupOption {
    int32_t kind = kOptionOther;
    int32_t on = 0;
    SetupText label;
    SetupText yes;
    SetupText no;
};

// Allocated the same for the pane text and for the options.
struct OptionBlock {
    SetupText paneText;
    int32_t lastOption = -1;
    std::array<SetupOption, 10> options;
};

struct SetupPreset {
    int32_t selected = 0;
    SetupText name;
    SetupText help;
    std::array<int32_t, 10> components{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct SetupComponent {
    int32_t selected = 0;
    int32_t size = 0;
    int32_t id = -1;
    SetupText name;
    SetupText help;
    SetupPath folder;
};

struct SetupColumn {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct InstallBlock {
    SetupText title;
    SetupText subtitle;
    int32_t lastPreset = -1;
    int32_t lastComponent = -1;
    SetupColumn presetColumn;
    SetupColumn componentColumn;
    std::array<SetupPreset, 10> presets;
    std::array<SetupComponent, 10> components;
};

struct SetupPage {
    int32_t id = -1;
    int32_t kind = kPageNormal;
    SetupText title;
    std::array<SetupMenuItem, 10> items;
    int32_t nextPage = 1;
    int32_t lastItem = -1;
    int32_t divide = -1;
    std::unique_ptr<OptionBlock> paneText;
    std::unique_ptr<OptionBlock> options;
    std::unique_ptr<InstallBlock> install;

    void Clear() { *this = SetupPage(); }
};

struct SetupRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};
