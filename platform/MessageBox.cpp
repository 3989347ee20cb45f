/*
 * Turns the flags' low nibble into a list of button IDs, and hands the box itself to the current
 * backend with null strings replaced.
 */
#include "platform/MessageBox.h"

#include "platform/WindowCore.h"

namespace platform {

int MessageBoxButtons(uint32_t flags, int ids[3])
{
    static const int kButtons[6][3] = {
        {IDOK, 0, 0},           {IDOK, IDCANCEL, 0},  {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},     {IDRETRY, IDCANCEL, 0},
    };
    const uint32_t kind = flags & 0xF;
    // Kinds above 5 fall back to a lone OK. Flags 0x24 give kind 4: Yes, No, 0, returning 2.
    const int* row = kButtons[kind < 6 ? kind : 0];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        ids[i] = row[i];
        if (row[i]) ++n;
    }
    return n;
}

int MessageBox(WindowHandle owner, const char* textSjis, const char* captionSjis, uint32_t flags)
{
    const std::string text = textSjis ? textSjis : "";
    const std::string caption = captionSjis ? captionSjis : "Error";
    return detail::CurrentBackendObject().MessageBox(owner, text, caption, flags);
}

} // namespace platform
