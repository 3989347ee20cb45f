#include "installer/SubProg.h"

#include "installer/SetupTexts.h"
#include "platform/MessageBox.h"
#include "installer/SetupUtil.h"

namespace {
platform::WindowHandle g_owner = 0;
std::string g_caption;
SetupMessageBoxHook g_hook;
}  // namespace

void SetupSetMessageBoxHook(SetupMessageBoxHook hook) { g_hook = std::move(hook); }

int SetupMessageBox(platform::WindowHandle owner, std::string_view text, std::string_view caption, uint32_t flags) {
    if (g_hook) return g_hook(owner, text, caption, flags);
    const std::string t(text), c(caption);
    return platform::MessageBox(owner, t.c_str(), c.c_str(), flags);
}

void SubProgRegister(platform::WindowHandle owner, std::string_view caption) {
    g_owner = owner;
    g_caption.assign(caption);
}

int ShowMessage(std::string_view text) {
    if (!g_owner) {
        std::string t(text);
        t += SJ("\n\nSubProg が初期化されていません");
        return SetupMessageBox(0, t, g_caption, platform::MB_OK);
    }
    return SetupMessageBox(g_owner, text, g_caption, platform::MB_OK);
}

platform::WindowHandle SubProgOwner() { return g_owner; }

int IsValidPath(std::string_view path) {
    // A path must end within 260 characters.
    const std::size_t nul = path.find('\0');
    if (nul != std::string_view::npos) path = path.substr(0, nul);
    if (path.size() >= 260) return 0;
    std::string_view body = path;
    if (!path.empty() && path.front() == '"') {
        if (path.size() < 5 || path.back() != '"') return 0;
        body = path.substr(1, path.size() - 2);
    }
    if (body.size() < 3) return 0;
    const char d = body[0];
    if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) || body[1] != ':' || body[2] != '\\') return 0;
    for (std::size_t i = 3; i < body.size(); ++i) {
        switch (body[i]) {
        case '"': case '*': case ',': case '/': case ':': case ';': case '<': case '>': case '?': case '|':
            return 0;
        case '\\':
            if (body[i - 1] == '\\') return 0;
            break;
        default:
            break;
        }
    }
    return 1;
}
