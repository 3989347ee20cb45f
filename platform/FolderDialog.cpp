/*
 * Runs a modal folder chooser on the dialog service. ChooseFolder keeps a Chooser on its stack,
 * points g_open at it, builds the dialog and pumps messages until the dialog ends. Proc finds the
 * Chooser through g_open and turns button presses into moves. Enter lists a folder and Fill shows
 * one page of it. OK stores the edit's text in the Chooser, which ChooseFolder reads after the
 * loop.
 */
#include "platform/FolderDialog.h"

#include <algorithm>
#include <vector>

#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/Sjis.h"

namespace platform {

namespace {

std::function<void(WindowHandle)> g_hook;

// Pages count from 0 and names holds bare names, so a full path is folder + name. chosen tells OK
// from every way of cancelling.
struct Chooser {
    std::string folder;              // with a trailing "\"
    std::vector<std::string> names;  // its sub-folders
    size_t page = 0;
    std::string result;
    bool chosen = false;
};

// An empty path stays empty, which Enter then refuses.
std::string WithSeparator(std::string path) {
    if (!path.empty() && LastSeparator(path) != path.size() - 1) path += '\\';
    return path;
}

// The folder above (with its "\"), or "" at a drive's root.
std::string Parent(const std::string& folder) {
    if (folder.size() <= 3) return {};
    // The trailing separator is left out of the search, or it would be found itself:
    // "C:\quor\games\" is cut at index 7 and gives "C:\quor\".
    const size_t cut = LastSeparator(std::string_view(folder).substr(0, folder.size() - 1));
    return cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
}

// A root keeps its separator: "C:\" is three bytes long and stays whole.
std::string Shown(const std::string& folder) { return folder.size() > 3 ? folder.substr(0, folder.size() - 1) : folder; }

// Shows the current page. With 10 names, page 1 starts at 8: two entries are filled, six are
// hidden, and Next is hidden because 16 < 10 fails.
void Fill(WindowHandle d, Chooser& c) {
    SetDlgItemText(d, kFolderEdit, Shown(c.folder).c_str());
    const size_t first = c.page * kFolderEntries;
    for (int32_t k = 0; k < kFolderEntries; ++k) {
        const size_t i = first + size_t(k);
        const bool used = i < c.names.size();
        SetDlgItemText(d, kFolderFirstEntry + k, used ? c.names[i].c_str() : "");
        ShowDlgItem(d, kFolderFirstEntry + k, used ? SW_SHOW : SW_HIDE);
    }
    ShowDlgItem(d, kFolderUp, Parent(c.folder).empty() ? SW_HIDE : SW_SHOW);
    ShowDlgItem(d, kFolderPrevious, c.page > 0 ? SW_SHOW : SW_HIDE);
    ShowDlgItem(d, kFolderNext, first + kFolderEntries < c.names.size() ? SW_SHOW : SW_HIDE);
}

// Opens folder when it can be listed; false leaves the dialog where it was.
bool Enter(WindowHandle d, Chooser& c, const std::string& folder) {
    const std::string f = WithSeparator(folder);
    std::vector<FindData> found;
    // Listing comes before any change to c, so a failure keeps the old folder and page. Parent's
    // "" at a root is refused here too.
    if (f.empty() || !FindFiles(f + "*.*", &found)) return false;
    c.folder = f;
    c.names.clear();
    // Hidden folders are the desktop's own business.
    for (const FindData& e : found)
        if (e.directory && !e.name.empty() && e.name[0] != '.') c.names.push_back(e.name);
    // Byte order, so capitals sort before small letters.
    std::sort(c.names.begin(), c.names.end());
    c.page = 0;
    Fill(d, c);
    return true;
}

// Spaces are cut from both ends, so a field of only spaces counts as empty. No Shift-JIS trail
// byte is 0x20, so no character is split.
std::string EditText(WindowHandle d) {
    char buffer[1024];
    GetDlgItemText(d, kFolderEdit, buffer, sizeof buffer);
    std::string s(buffer);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// The chooser open now (one at a time: it is modal).
Chooser* g_open = nullptr;

LResult Proc(WindowHandle d, uint32_t message, WParam wParam, LParam) {
    Chooser* c = g_open;
    if (message == WM_INITDIALOG) return 1;
    if (!c) return 0;
    if (message == WM_CLOSE) {
        EndDialog(d, IDCANCEL);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    const int32_t id = int32_t(wParam & 0xFFFF);
    if (id == IDOK) {
        const std::string typed = EditText(d);
        if (typed.empty()) return 1; // nothing to choose yet
        // The text is taken without checking that the folder exists, so a new one can be named.
        c->result = typed;
        c->chosen = true;
        EndDialog(d, IDOK);
    } else if (id == IDCANCEL) {
        EndDialog(d, IDCANCEL);
    } else if (id == kFolderUp) {
        Enter(d, *c, Parent(c->folder));
    } else if (id == kFolderGo) {
        // On failure the edit goes back to the folder still listed.
        if (!Enter(d, *c, EditText(d))) SetDlgItemText(d, kFolderEdit, Shown(c->folder).c_str());
    } else if (id == kFolderPrevious && c->page > 0) {
        --c->page;
        // The listing is kept; only the page is drawn again.
        Fill(d, *c);
    } else if (id == kFolderNext && (c->page + 1) * kFolderEntries < c->names.size()) {
        ++c->page;
        Fill(d, *c);
    } else if (id >= kFolderFirstEntry && id < kFolderFirstEntry + kFolderEntries) {
        const size_t i = c->page * kFolderEntries + size_t(id - kFolderFirstEntry);
        // The sum is a temporary, so Enter can clear names while using it.
        if (i < c->names.size()) Enter(d, *c, c->folder + c->names[i]);
    }
    return 1;
}

DialogTemplate Template(const std::string& title) {
    DialogTemplate t;
    t.caption = title;
    t.x = 30;
    t.y = 30;
    t.width = 240;
    t.height = 192;
    t.fontFace = Utf8ToSjis("ＭＳ Ｐゴシック");
    t.fontPoints = 9;
    const auto add = [&t](ControlKind kind, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const char* utf8,
                          uint32_t style = 0) { t.controls.push_back({kind, id, x, y, w, h, style, Utf8ToSjis(utf8)}); };
    // The dialog shows no caption bar of its own: the title heads it.
    t.controls.push_back({ControlKind::Static, IDC_STATIC, 8, 8, 224, 10, 0, title});
    add(ControlKind::Edit, kFolderEdit, 8, 20, 224, 12, "", kControlBorder);
    add(ControlKind::Button, kFolderGo, 8, 36, 52, 14, "移動");
    add(ControlKind::Button, kFolderUp, 64, 36, 52, 14, "上へ");
    // The last entry starts at 56 + 14 * 7 = 154 and ends at 166, just above the bottom row at
    // 172; more entries would need that row moved.
    for (int32_t k = 0; k < kFolderEntries; ++k)
        add(ControlKind::Button, kFolderFirstEntry + k, 8, 56 + 14 * k, 224, 12, "");
    add(ControlKind::Button, kFolderPrevious, 8, 172, 40, 14, "前へ");
    add(ControlKind::Button, kFolderNext, 52, 172, 40, 14, "次へ");
    add(ControlKind::Button, IDOK, 132, 172, 48, 14, "OK");
    add(ControlKind::Button, IDCANCEL, 184, 172, 48, 14, "キャンセル");
    return t;
}

// The ranges are the Windows keyboard and mouse messages. Others for the owner are still
// dispatched, so it can go on repainting.
bool OwnerInput(const Message& m, WindowHandle owner) {
    return m.window == owner && ((m.message >= 0x100 && m.message <= 0x108) || (m.message >= 0x200 && m.message <= 0x209));
}

} // namespace

void SetFolderDialogHookForTest(std::function<void(WindowHandle dialog)> hook) { g_hook = std::move(hook); }

std::string ChooseFolder(WindowHandle owner, const std::string& titleSjis, const std::string& startSjis) {
    if (g_open) return {};
    Chooser c;
    g_open = &c;
    const WindowHandle d = CreateDialogParam(Template(titleSjis), owner, Proc, 0);
    if (!d) {
        // Left set, it would make every later call return "" at once.
        g_open = nullptr;
        return {};
    }
    if (!Enter(d, c, startSjis) && !Enter(d, c, "C:\\")) Enter(d, c, "Z:\\");
    ShowDialog(d, SW_SHOW);
    while (IsDialog(d)) {
        if (g_hook) {
            g_hook(d);
            // The hook may have ended the dialog.
            if (!IsDialog(d)) break;
        }
        Message m;
        if (!PeekMessage(&m, PM_REMOVE)) {
            WaitMessage(10);
            continue;
        }
        if (m.message == WM_QUIT) {
            // PeekMessage has removed the quit message, so it is posted again with its exit code
            // for the caller's loop.
            PostQuitMessage(int(m.wParam));
            EndDialog(d, IDCANCEL);
            break;
        }
        if (m.window == owner && m.message == WM_CLOSE) {
            // The owner is being closed: no folder, and the owner still gets to ask.
            EndDialog(d, IDCANCEL);
            PostMessage(m.window, m.message, m.wParam, m.lParam);
            break;
        }
        if (OwnerInput(m, owner)) continue; // modal: the window behind waits
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    if (IsDialog(d)) EndDialog(d, IDCANCEL);
    // c dies with this call, so the pointer is cleared once the dialog has ended.
    g_open = nullptr;
    return c.chosen ? c.result : std::string();
}

} // namespace platform
