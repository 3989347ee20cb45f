// What a fuzz target's code writes (the runtime's "compile.log", save files) goes to a
// folder of its own in the temporary folder, removed at exit: the current folder, often
// the checkout, stays as it was.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "script/SaveData.h"
#include "script/Scenario.h"

inline const std::string& FuzzFolder()
{
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / ("velm-fuzz-" + std::to_string(std::random_device{}()));
        std::error_code ec;
        fs::create_directories(dir, ec);
        static const struct Remover {
            fs::path path;
            ~Remover()
            {
                std::error_code ignored;
                fs::remove_all(path, ignored);
            }
        } remover{dir};
        return dir.string() + "/";
    }();
    return folder;
}

// The log is taken as opened already, so it keeps the name given here.
inline void KeepScenarioFilesInFuzzFolder(Scenario& sc, SaveData* save)
{
    sc.compileLog.SetName((FuzzFolder() + "compile.log").c_str());
    sc.compileLogOpened = 1;
    if (save)
        save->SetFolder(FuzzFolder());
}
