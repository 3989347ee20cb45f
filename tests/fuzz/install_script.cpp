// Any bytes as "install.ist": the parser accepts or refuses, never reads or writes
// outside its records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "installer/SetupController.h"
#include "installer/SubProg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetupSetMessageBoxHook([](platform::WindowHandle, std::string_view, std::string_view, uint32_t) { return 1; });
        return true;
    }();
    (void)once;
    static SetupController controller;
    controller.Reset();
    controller.LoadScriptFromMemory(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
