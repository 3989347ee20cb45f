// Any bytes as the install record: the reader takes a folder and up to ten ids or falls
// back to installer mode, never reading past the record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/SetupController.h"
#include "installer/SubProg.h"
#include "platform/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = platform::TempFolder() + "fuzz_install_record.inf";
    static SetupController controller;
    controller.exeFile.Assign("game");
    controller.uninstallMode = 0;
    controller.installRoot.Clear();
    platform::WriteWholeFileAtomic(path, data, size);
    controller.CheckInstallRecord(path);
    return 0;
}
