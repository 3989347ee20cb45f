// Any bytes as markup in a text box on a small surface: the layout ends and draws only
// inside the surface.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "installer/SetupImageBuffer.h"
#include "installer/SetupSurface.h"
#include "installer/SetupTextBox.h"
#include "platform/Text.h"
#include "platform/Window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::UseTextBackend(platform::TextBackendKind::Test);
        return true;
    }();
    (void)once;
    static SetupSurface surface;
    static SetupImageBuffer back;
    if (!surface.Ready()) {
        surface.Initialise(0, 160, 120);
        back.Create(160, 120);
    }
    SetupTextBox box(surface, back, 10, 10, 100, 80);
    box.DrawMarkup(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
