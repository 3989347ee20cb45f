// A folder of the fuzzing process's own under the system's temporary folder, removed at
// exit: targets write their files there (the runtime's "compile.log", save files), and
// targets whose readers write beside the current folder make it the current folder, so
// nothing lands where the fuzzer was started.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/FileSystem.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

inline const std::string& FuzzFolder() {
    // Never destroyed: the removal at exit still needs it.
    static const std::string& folder = *new std::string([] {
        std::random_device random;
        const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                        ("velm-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(FuzzFolder(), ec);
        });
        return p.string() + "/";
    }());
    return folder;
}

// Makes the fuzz folder the current folder (once).
inline void EnterFuzzFolder() {
    static const bool entered = platform::SetCurrentDirectory(FuzzFolder());
    (void)entered;
}

// The log is taken as opened already, so it keeps the name given here.
inline void KeepScenarioFilesInFuzzFolder(Scenario& sc, SaveData* save) {
    sc.compileLog.SetName((FuzzFolder() + "compile.log").c_str());
    sc.compileLogOpened = 1;
    if (save)
        save->SetFolder(FuzzFolder());
}
