// The game's entry into the script compiler, and the compiler's binding to the
// application context, the definition data and the platform.
#include <algorithm>
#include <string>

#include "app/AppContext.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "script/DefineData.h"
#include "script/Scenario.h"
#include "script/ScriptCompiler.h"
#include "script/compiler/CompileEnv.h"
#include "script/compiler/CompileHooks.h"
#include "script/compiler/CompilerTexts.h"

// A compile runs from Scenario::Compile through one shared environment object, which answers the
// compiler from the game's side: image checks from the application context, system-parts checks
// from the definition data, folder listings and message boxes from the platform. Progress travels
// the other way, as a text handed to the hook if one is installed. The environment outlives each
// compile, and its progress timing with it.
extern AppContext g_AppContext;

void (*g_CompileProgressHook)(const char* textSjis) = nullptr;

namespace {

class GameCompileEnv : public CompileEnv {
public:
    bool ImageExists(const char* name) override { return g_AppContext.ImageExists(name) != 0; }

    bool IsSystemPartsFile(const char* name) override
    {
        return g_DefineData.IsSystemPartsFile(name) != 0;
    }

    bool ListImageFolder(std::vector<std::string>& names) override
    {
        std::vector<platform::FindData> found;
        if (!platform::FindFiles(platform::ProgramFolder() + "cg\\*.*", &found))
            return false;
        for (const platform::FindData& f : found)
            if (!f.directory)
                names.push_back(f.name);
        // Names are appended to what the vector already holds and the sort covers all of it, so
        // the result does not depend on the order in which the file system lists the folder.
        std::sort(names.begin(), names.end());
        return true;
    }

    void MessageBox(int ownerMain, const char* text, const char* caption, uint32_t flags) override
    {
        platform::MessageBox(ownerMain ? g_AppContext.mainWindow : 0, text,
                             caption ? caption : g_AppContext.caption.c_str(), flags);
    }

    void Progress(int32_t line) override
    {
        if (!g_CompileProgressHook)
            return;
        // A new line number at most every 40 ms, so drawing never dominates a compile.
        uint32_t now = platform::TimeGetTime();
        // The unsigned difference stays right when the tick counter wraps. After a report at 1000,
        // a line at 1039 is dropped, not queued, and one at 1040 is shown.
        if (shown_ && now - lastShown_ < 40)
            return;
        shown_ = true;
        lastShown_ = now;
        std::string text = compiler_texts::Sjis(compiler_texts::kProgress) + std::to_string(line);
        g_CompileProgressHook(text.c_str());
    }

private:
    bool shown_ = false;
    uint32_t lastShown_ = 0;
};

}  // namespace

CompileEnv& DefaultCompileEnv()
{
    static GameCompileEnv env;
    return env;
}

int Scenario::Compile()
{
    ScriptCompiler compiler(*this, DefaultCompileEnv());
    return compiler.Compile() == CompileResult::Ok ? 1 : 0;
}
