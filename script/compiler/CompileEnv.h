#pragma once
// What the script compiler asks of the rest of the game: image look-ups, the image
// folder listing, message boxes and the progress line. The game binds the real
// services (ScenarioCompile.cpp); tests bind their own.
#include <cstdint>
#include <string>
#include <vector>

class CompileEnv {
public:
    virtual ~CompileEnv() = default;
    // Would the image loader find this image (Shift-JIS name without extension)?
    virtual bool ImageExists(const char* name) = 0;
    // Is the file one of the definition data's system parts sheets?
    virtual bool IsSystemPartsFile(const char* name) = 0;
    // The names (Shift-JIS) of the files in the program folder's "cg" folder, no
    // folders; false when the folder cannot be searched.
    virtual bool ListImageFolder(std::vector<std::string>& names) = 0;
    // A modal box with an OK button; ownerMain 1 = owned by the main window, else no
    // owner with the window caption as caption when caption is null.
    virtual void MessageBox(int ownerMain, const char* text, const char* caption, uint32_t flags) = 0;
    // The progress line "処理済みの行：" and the one-based line number.
    virtual void Progress(int32_t line) = 0;
};

// The game's binding, over the application context, the definition data and the
// platform message box.
CompileEnv& DefaultCompileEnv();
