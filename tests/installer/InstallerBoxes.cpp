/*
 * Stands in for the installer's message boxes, recording what each one said and answering at once
 * from a prepared list.
 */
#include "InstallerBoxes.h"

#include <string_view>

#include "installer/SubProg.h"

// The hook keeps a pointer to this log, so Remove must be called before the log is destroyed.
void BoxLog::Install() {
    SetupSetMessageBoxHook([this](platform::WindowHandle owner, std::string_view text, std::string_view caption, uint32_t flags) {
        entries.push_back({owner, std::string(text), std::string(caption), flags});
        // The box's own index picks its answer: the third box takes answers[2].
        const std::size_t n = entries.size() - 1;
        if (n < answers.size()) return answers[n];
        return (flags & 0xF) == platform::MB_YESNO ? platform::IDYES : platform::IDOK;
    });
}

void BoxLog::Remove() { SetupSetMessageBoxHook(nullptr); }
