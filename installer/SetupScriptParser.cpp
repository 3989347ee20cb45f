// The "install.ist" language: directives, the states that accept them, and the
// checks that accept or reject a script.
#include <cstring>

#include "installer/SetupController.h"
#include "installer/SetupString.h"
#include "installer/SetupTexts.h"
#include "installer/SetupUtil.h"
#include "installer/SubProg.h"

namespace {

// Reads an installer script token by token and fills the controller's pages, texts and settings
// from it. Run takes a token, Dispatch finds it in the directive table and calls its handler if
// the current state accepts it, and the handler reads its own operands from the same tokenizer.
// The state moves from the header into a page, from there into a menu, pane or install block, and
// back again. The closing directive checks the whole result, and a script that fails is refused.
// Texts must be registered before the items that refer to them by number, since they are looked up
// while parsing.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// This must differ from the values used as real states, because the table compares the column with
// the current state.
constexpr int kAnyState = -1;

}  // namespace

// Shown in place of a text whose number is not registered, so a wrong reference is visible on the
// page but does not refuse the script.
const char* const kTextNotFound = "登録内容から文字列を発見できませんでした";

// One object serves one load, so the remembered directive and the flag for reserved words start
// fresh. The results go straight into the controller, which has to outlive the parser.
class SetupScriptParser {
public:
    explicit SetupScriptParser(SetupController& c) : c_(c), tok_(c.tokenizer) {}

    // Returns 1 for a script that was accepted. Tokens that are no directives are passed over, so
    // stray words between directives do no harm.
    int Run() {
        for (;;) {
            const std::string token = tok_.ReadToken();
            if (!token.empty() && !Dispatch(token)) return 0;
            // This test must stand before the one for the end of the file: a closing directive
            // that is the last token also leaves the tokenizer at its end.
            if (c_.state == kStateRejected || c_.state == kStateReady) break;
            if (tok_.AtEnd()) {
                // A script must end with "#END"; the end of the file rejects it.
                c_.Reset();
                return 0;
            }
        }
        if (c_.state == kStateReady) return 1;
        c_.Reset();
        return 0;
    }

private:
    using Handler = bool (SetupScriptParser::*)();
    struct Directive {
        const char* name;
        int state;  // the state that accepts it, or kAnyState
        // Handlers take no arguments; they fetch operands with Next() and return false to refuse
        // the script.
        Handler handler;
    };
    static const Directive kDirectives[];

    SetupController& c_;
    SetupTokenizer& tok_;
    std::string current_;          // the directive being handled, for the limit boxes
    bool reservedKindWord_ = false;  // "INSTALL"/"UNINSTALL" used as a page kind

    // Returns false when the handler failed (the script is refused).
    bool Dispatch(const std::string& token) {
        for (const Directive* d = kDirectives; d->name; ++d) {
            // Names are compared in full and without case, so "#volume" finds its entry and is not
            // confused with "#VOLUMEDEMO".
            if (!EqualsNoCase(token, d->name)) continue;
            if (d->state != kAnyState && d->state != c_.state) {
                if (std::strcmp(d->name, "#END") == 0) {
                    // A closing directive inside an unfinished page rejects the script. The state
                    // is set after Reset() so that the reset cannot overwrite it.
                    c_.Reset();
                    c_.state = kStateRejected;
                }
                return true;  // not accepted here: skipped, its operands read as tokens
            }
            current_ = d->name;
            return (this->*d->handler)();
        }
        // An unknown word counts as handled, which is how operands of skipped directives pass
        // through.
        return true;
    }

    std::string Next() { return tok_.ReadToken(); }

    // Returns false in each case, so a handler can show the box and refuse the script in one
    // statement. The text goes through SJ(), the caption is used as it is.
    bool Error(std::string_view text, std::string_view caption) {
        SetupMessageBox(0, SJ(text), caption, platform::MB_ICONERROR);
        return false;
    }
    // Limits of the records: a script that exceeds one is refused with a box naming
    // the directive, so nothing is cut or written past a table.
    bool TooMany() { return Error("登録数が上限を超えています", current_); }
    bool TooLong() { return Error("指定された文字列が長すぎます", current_); }
    // A name joined to a folder that would lead out of it.
    bool BadPath() { return Error("パスの指定が不正です", current_); }
    template <std::size_t N>
    bool StorePath(FixedText<N>& field, std::string_view name) {
        // The name is checked before anything is stored, so a refused path leaves the field as it
        // was.
        return StaysInsideFolder(name) ? Store(field, name) : BadPath();
    }
    template <std::size_t N>
    bool StoreNextPath(FixedText<N>& field) {
        return StorePath(field, Next());
    }

    template <std::size_t N>
    bool Store(FixedText<N>& field, std::string_view text) {
        // A text that does not fit is reported instead of being shortened.
        return field.Assign(text) ? true : TooLong();
    }
    template <std::size_t N>
    bool StoreNext(FixedText<N>& field) {
        return Store(field, Next());
    }

    // Gives the page registered last, which is the one being filled, or null before the first
    // page.
    SetupPage* CurrentPage() { return c_.lastPage >= 0 ? &c_.pages[c_.lastPage] : nullptr; }

    // --- header
    bool Start() {
        // The operands are read from left to right, caption first; if the caption fails, the
        // second one is not read.
        if (!StoreNext(c_.caption) || !StoreNext(c_.backgroundName)) return false;
        c_.state = kStateHeader;
        return true;
    }
    // Both page ids are required. Whether pages with these ids exist is not checked here.
    bool Init() {
        const std::string a = Next();
        if (!SetupIsNumber(a)) return Error("インストーラの起動ページIDが不正です", "#INIT");
        c_.installStartPage = SetupToInteger(a);
        const std::string b = Next();
        if (!SetupIsNumber(b)) return Error("アンインストーラの起動ページIDが不正です", "#INIT");
        c_.uninstallStartPage = SetupToInteger(b);
        return true;
    }
    bool Wide() {
        c_.wide = 1;
        c_.windowWidth = 800;
        c_.windowHeight = 600;
        return true;
    }
    bool Reduce() { return c_.reduce = 1, true; }
    bool PresetOnly() { return c_.presetOnly = 1, true; }
    bool FilePath() { return StoreNext(c_.filePath); }
    // The product name names the start-menu folder, so it is a path too.
    bool Application() { return StoreNextPath(c_.applicationName); }
    bool ExeFile() { return StoreNextPath(c_.exeFile); }
    bool InfoFile() { return StoreNextPath(c_.infoFile); }
    bool Readme() { return StoreNextPath(c_.readmeFile); }
    bool SetupExe() { return StoreNextPath(c_.setupExe); }
    bool SaveFile() {
        // The operand is read before the tests, so a name that is ignored is still taken from the
        // script.
        const std::string name = Next();
        // Once a save folder is known, single save files are passed over.
        if (!c_.saveFolder.empty()) return true;
        for (auto& slot : c_.saveFiles)
            if (slot.empty()) return StorePath(slot, name);
        return true;  // at most ten are kept
    }
    bool SaveFolder() {
        const std::string name = Next();
        // The first folder given stays; later ones are read and dropped.
        return c_.saveFolder.empty() ? StorePath(c_.saveFolder, name) : true;
    }
    bool AddPath() {
        const std::string part = Next();
        if (!StaysInsideFolder(part)) return BadPath();
        // Repeated directives extend one path, so the parts must bring their own separators.
        if (!c_.installSubFolder.Append(part)) return TooLong();
        // Parts are joined as they are: "." and "." make "..".
        return StaysInsideFolder(c_.installSubFolder.view()) ? true : BadPath();
    }
    bool Volume() {
        // The labels are filled in the order of the directives, so the first one belongs to the
        // first disc.
        for (auto& label : c_.discLabels)
            if (label.empty()) return StoreNext(label);
        return true;  // all three set: skipped, its operand is read as a token
    }
    bool VolumeDemo() { return StoreNext(c_.demoLabel); }
    bool CheckDxVersion() {
        const int32_t n = SetupToInteger(Next());
        c_.checkDirectX = 1;
        // The version is one number with the minor digit last: 81 gives 8 and 1, 90 gives 9 and 0.
        c_.dxMajor = n / 10;
        c_.dxMinor = n % 10;
        return true;
    }
    // The index is the position in the path table, counted in the order of the five handlers
    // below.
    bool DxPath(int os) { return StoreNext(c_.dxInstallerPaths[os]); }
    bool Os95() { return DxPath(0); }
    bool Os98() { return DxPath(1); }
    bool OsMe() { return DxPath(2); }
    bool Os2000() { return DxPath(3); }
    bool OsXp() { return DxPath(4); }
    bool SetPos() {
        const std::string which = Next();
        SetupRect* r = EqualsNoCase(which, "MENU")   ? &c_.menuRect
                       : EqualsNoCase(which, "PANE") ? &c_.paneRect
                       : EqualsNoCase(which, "HELP") ? &c_.helpRect
                                                     : nullptr;
        // For an unknown region the four numbers stay in the script and are passed over as unknown
        // tokens.
        if (!r) return true;
        // The operands are corners, not sizes: 176 and 618 as left and right give a width of 442.
        r->left = SetupToInteger(Next());
        r->top = SetupToInteger(Next());
        r->right = SetupToInteger(Next());
        r->bottom = SetupToInteger(Next());
        return true;
    }
    // Reads all operands before judging them, so a wrong colour does not leave numbers behind. The
    // window and cursor take a number, the other names a text for the markup.
    bool SetColor() {
        const std::string name = Next();
        const int32_t r = SetupToInteger(Next());
        const int32_t g = SetupToInteger(Next());
        const int32_t b = SetupToInteger(Next());
        // The limit also protects the digit table below, whose index v >> 4 must stay within 0 to
        // 15.
        auto bad = [](int32_t v) { return v < 0 || v > 255; };
        if (bad(r) || bad(g) || bad(b)) {
            // The box is shown and parsing goes on; the colour keeps its old value so
            // the markup never gets a component of three digits.
            Error("色指定が不正です", "#SETCOLOR");
            return true;
        }
        // Red sits in the lowest byte: 255, 128, 0 gives 0x000080ff, while the markup text for the
        // same colour is "ff8000".
        const uint32_t colorref = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
        if (EqualsNoCase(name, "WINDOW")) c_.windowTint = colorref;
        else if (EqualsNoCase(name, "CURSOR")) c_.cursorColour = colorref;
        else {
            FixedText<7>* target = EqualsNoCase(name, "SELECT")     ? &c_.selectColour
                                   : EqualsNoCase(name, "MENU")     ? &c_.menuColour
                                   : EqualsNoCase(name, "OPTITLE")  ? &c_.opTitleColour
                                   : EqualsNoCase(name, "OPSELECT") ? &c_.opSelectColour
                                   : EqualsNoCase(name, "INSTALL")  ? &c_.installColour
                                   : EqualsNoCase(name, "ERROR")    ? &c_.errorColour
                                                                    : nullptr;
            if (target) {
                static const char hex[] = "0123456789abcdef";
                const char text[6] = {hex[r >> 4], hex[r & 15], hex[g >> 4], hex[g & 15], hex[b >> 4], hex[b & 15]};
                // The array has no closing zero, so the length must be given.
                target->Assign(std::string_view(text, 6));
            }
        }
        return true;
    }
    bool Text() {
        const std::string id = Next();
        if (!SetupIsNumber(id)) return Error("テキストIDが不正です", "#TEXT");
        const std::string text = Next();
        if (c_.lastText + 1 >= int32_t(c_.texts.size())) return TooMany();
        // The entry is filled behind the last valid one and counted at the end, so a text that is
        // too long does not leave half an entry. Using an id again is allowed and adds another
        // part to the same text.
        TextEntry& e = c_.texts[c_.lastText + 1];
        if (!Store(e.text, text)) return false;
        e.id = SetupToInteger(id);
        e.length = int32_t(text.size());
        ++c_.lastText;
        return true;
    }

    // --- pages
    bool Page() {
        // The kind is an optional word before the id: both "#PAGE 20 title" and "#PAGE SELECT 20
        // title" are accepted, and the first form makes a normal page.
        if (c_.lastPage + 1 >= int32_t(c_.pages.size())) return TooMany();
        std::string first = Next();
        int32_t kind = kPageNormal;
        if (!SetupIsNumber(first)) {
            if (EqualsNoCase(first, "SELECT")) kind = kPageSelect;
            else if (EqualsNoCase(first, "SUCCESS")) kind = kPageSuccess;
            else if (EqualsNoCase(first, "FAILURE")) kind = kPageFailure;
            else if (EqualsNoCase(first, "INSTALL") || EqualsNoCase(first, "UNINSTALL")) reservedKindWord_ = true;
            first = Next();
            if (!SetupIsNumber(first)) return Error("ページIDが不正です", "#PAGE");
        }
        SetupPage& page = c_.pages[c_.lastPage + 1];
        // The slot is cleared and filled before lastPage is raised, so a page that fails is not
        // counted.
        page.Clear();
        if (!StoreNext(page.title)) return false;
        page.id = SetupToInteger(first);
        page.kind = kind;
        ++c_.lastPage;
        // A page needs a subfolder, because option labels and the path display are built from it.
        // The first page therefore sets a default if no path part came before it.
        if (c_.installSubFolder.empty()) c_.installSubFolder.Assign("quor\\games");
        // The path ends with a separator from the first page on; those who show it remove the
        // separator again.
        if (!EndsWithSeparator(c_.installSubFolder.view()) && !c_.installSubFolder.Append("\\")) return TooLong();
        c_.state = kStatePage;
        return true;
    }
    bool EndPage() { return c_.state = kStateHeader, true; }
    // "#ENDPANE" is accepted anywhere, so state 2 can be reached before any page.
    bool Menu() {
        // A page has one menu: if its first item already has a label, the state stays as it is and
        // the items of a second menu are skipped as well.
        if (!CurrentPage() || !CurrentPage()->items[0].label.empty()) return true;
        c_.state = kStateMenu;
        return true;
    }

    // Takes the next item slot; the caller fills it and removes it again on failure.
    SetupMenuItem* NewItem() {
        // The page is not null here, because Menu() enters the menu state just when there is one.
        SetupPage* page = CurrentPage();
        if (page->lastItem + 1 >= int32_t(page->items.size())) return nullptr;
        // The item counts from this moment on, so a handler that fails later must call DropItem().
        SetupMenuItem& item = page->items[++page->lastItem];
        item = SetupMenuItem();
        return &item;
    }
    // Takes back the item added last and returns false, so a handler can end with it.
    bool DropItem() {
        SetupPage* page = CurrentPage();
        page->items[page->lastItem] = SetupMenuItem();
        --page->lastItem;
        return false;
    }
    bool LabelAndHelp(SetupMenuItem& item) {
        if (!StoreNext(item.label)) return false;
        // The help may be given as text or as the number of a registered text; the label is used
        // as written.
        return Store(item.help, c_.ResolveText(Next()));
    }
    // Serves items that need nothing but an action. The constant is stored where a jump keeps its
    // page id, and ActivateMenuItem() tells them apart.
    bool SimpleItem(int32_t action) {
        SetupMenuItem* item = NewItem();
        if (!item) return TooMany();
        item->action = action;
        return LabelAndHelp(*item) ? true : DropItem();
    }
    bool Item() {
        SetupMenuItem* item = NewItem();
        if (!item) return TooMany();
        item->action = kActionText;
        if (!LabelAndHelp(*item)) return DropItem();
        // The third operand is either a text number or the text itself.
        const std::string text = Next();
        if (SetupIsNumber(text)) {
            const int32_t id = SetupToInteger(text);
            const int parts = c_.CountTextParts(id);
            if (parts > 0) {
                item->textId = id;
                // A counter equal to the number of parts means that reading has not begun. The
                // parts are counted now, so later entries with this id are not included.
                item->partCounter = parts;
            } else {
                // Without a text number the item behaves like one with a text of its own, and the
                // message appears in the pane.
                item->text.Assign(SJ(kTextNotFound));
            }
        } else if (!Store(item->text, text)) {
            return DropItem();
        }
        return true;
    }
    bool Jump() {
        SetupMenuItem* item = NewItem();
        if (!item) return TooMany();
        const std::string id = Next();
        // Label and help are then passed over as unknown tokens. If this is the first item of the
        // page, End() rejects the script for its empty label.
        if (!SetupIsNumber(id) || SetupToInteger(id) < 0) return true;  // the item stays empty
        item->action = SetupToInteger(id);
        return LabelAndHelp(*item) ? true : DropItem();
    }
    bool Return() { return SimpleItem(kActionReturn); }
    bool Exit() { return SimpleItem(kActionExit); }
    bool Select() { return SimpleItem(kActionSelect); }
    bool Game() { return SimpleItem(kActionGame); }
    bool Execute() {
        SetupMenuItem* item = NewItem();
        if (!item) return TooMany();
        // The page for success comes first, then the one for failure.
        const std::string ok = Next();
        if (!SetupIsNumber(ok)) {
            DropItem();
            return Error("成功時ジャンプページIDが不正です", "#INSTALL");
        }
        const std::string failed = Next();
        if (!SetupIsNumber(failed)) {
            DropItem();
            return Error("失敗時ジャンプページIDが不正です", "#INSTALL");
        }
        item->action = SetupToInteger(ok);
        // A value other than -1 is what marks the item as the start of an installation when it is
        // activated.
        item->secondPage = SetupToInteger(failed);
        return LabelAndHelp(*item) ? true : DropItem();
    }
    bool EndMenu() { return c_.state = kStatePage, true; }

    // --- panes
    static bool HasPaneContent(const SetupPage& p) { return p.paneText || p.options || p.install; }
    bool Pane() {
        // A page has one pane or one install block; a second one is skipped, and its contents with
        // it, since the state does not change.
        if (!CurrentPage() || HasPaneContent(*CurrentPage())) return true;
        c_.state = kStatePaneText;
        return true;
    }
    bool Disp() {
        SetupPage* page = CurrentPage();
        const std::string token = Next();
        // The path is stored as a placeholder and filled in when the pane is drawn, since the user
        // may still change the folder.
        const std::string text = EqualsNoCase(token, "PATH") ? std::string("#DISPLAYPATH") : c_.ResolveText(token);
        if (!page->paneText) page->paneText = std::make_unique<OptionBlock>();
        // Several directives in one pane are joined into one text, and the limit applies to the
        // sum.
        return page->paneText->paneText.Append(text) ? true : TooLong();
    }
    bool Divide() {
        const std::string token = Next();
        if (!SetupIsNumber(token)) return Error("分割ピクセル数が不正です", "#DIVIDE");
        const int32_t n = SetupToInteger(token);
        // A negative number is ignored and the pane stays a text pane.
        if (n < 0) return true;
        SetupPage* page = CurrentPage();
        // The number is the height in pixels of the text part above the options; 0 leaves no text
        // part.
        page->divide = n;
        // From here on the pane accepts options, and further text directives are skipped.
        c_.state = kStatePaneOptions;
        page->options = std::make_unique<OptionBlock>();
        if (n > 0 && !page->paneText) page->paneText = std::make_unique<OptionBlock>();
        return true;
    }
    bool Option() {
        const std::string keyword = Next();
        SetupPage* page = CurrentPage();
        if (!page->options) return true;
        OptionBlock& block = *page->options;
        if (block.lastOption + 1 >= int32_t(block.options.size())) return TooMany();
        // The next free slot is filled but counted at the end, so an option whose label is too
        // long is not registered.
        SetupOption& o = block.options[block.lastOption + 1];
        o = SetupOption();
        struct Row {
            const char* keyword;
            int32_t kind;
            int32_t on;
            const char* label;
            const char* yes;
            const char* no;
        };
        // Additions start switched on, and whatever deletes something or starts the game starts
        // switched off, so the user has to ask for those.
        static const Row rows[] = {
            {"PATH", kOptionPath, 1, nullptr, "追加する", "追加しない"},
            {"PATHSILENT", kOptionPathSilent, 1, "", "", ""},
            {"SHORTCUT", kOptionShortcut, 1, "●デスクトップにショートカットを作ります", "作成する", "作成しない"},
            {"SAVEDATA", kOptionSaveData, 0, "●以前のセーブデータを削除します", "削除する", "削除しない"},
            {"CG", kOptionCg, 0, "●セーブしたCGを削除します", "削除する", "削除しない"},
            {"README", kOptionReadme, 1, "●説明ファイルを開きます", "開く　　", "開かない"},
            {"EXECUTE", kOptionExecute, 0, "●ゲームを起動します", "起動する", "起動しない"},
            {"MATERIAL", kOptionMaterial, 0, "●素材を削除します", "削除する", "削除しない"},
        };
        const Row* row = nullptr;
        for (const Row& r : rows)
            if (keyword == r.keyword) row = &r;  // option keywords are compared with case
        if (row) {
            o.kind = row->kind;
            o.on = row->on;
            // The path option has no fixed label: it names the subfolder known at this point. Its
            // null label in the table must not reach SJ(), which is why this case is taken first.
            if (row->kind == kOptionPath) {
                const std::string_view folder = WithoutSeparator(c_.installSubFolder.view());
                const std::string label = SJ("●パスに「") + std::string(folder) + SJ("」を追加します");
                if (!o.label.Assign(label)) return TooLong();
            } else {
                o.label.Assign(SJ(row->label));
            }
            o.yes.Assign(SJ(row->yes));
            o.no.Assign(SJ(row->no));
            // Remembered for the whole installer, not for the page.
            if (row->kind == kOptionReadme) c_.readmeOption = 1;
        }
        // An unknown keyword arrives here too and takes a slot with a default entry.
        ++block.lastOption;
        return true;
    }
    bool EndPane() { return c_.state = kStatePage, true; }

    // --- install blocks
    bool Install() {
        SetupPage* page = CurrentPage();
        if (!page || HasPaneContent(*page)) return true;
        auto block = std::make_unique<InstallBlock>();
        std::string title = Next();
        // An optional number before the title names the starting preset, counted from 1: 2 gives
        // index 1, while 0 and 1 both give index 0. DrawPresets() applies it at its first call.
        if (SetupIsNumber(title)) {
            const int32_t n = SetupToInteger(title);
            c_.firstPreset = n - 1 < 0 ? 0 : n - 1;
            title = Next();
        } else {
            c_.firstPreset = 0;
        }
        // The block is attached to the page after both titles were stored, so a failure leaves the
        // page without it.
        if (!Store(block->title, title) || !StoreNext(block->subtitle)) return false;
        page->install = std::move(block);
        c_.state = kStateInstall;
        return true;
    }
    bool Preset() {
        // A page exists here, because Install() enters this state after checking for one.
        InstallBlock* block = CurrentPage()->install.get();
        if (!block) return true;
        if (block->lastPreset + 1 >= int32_t(block->presets.size())) return TooMany();
        // The preset is counted at once, so the failures below go through drop(), which clears the
        // slot and takes the count back.
        SetupPreset& p = block->presets[++block->lastPreset];
        p = SetupPreset();
        auto drop = [&] {
            p = SetupPreset();
            --block->lastPreset;
            return false;
        };
        if (!StoreNext(p.name) || !Store(p.help, c_.ResolveText(Next()))) return drop();
        std::size_t count = 0;
        // With a full list the loop ends without reading the closing word; that word is not in the
        // directive table and is passed over by Dispatch().
        while (count < p.components.size()) {
            const std::string t = Next();
            if (t == "#ENDPRESET") break;  // compared with case
            if (!SetupIsNumber(t)) return drop();  // any other token, or the end of the file
            p.components[count++] = SetupToInteger(t);
        }
        // An empty list stands for component 0 alone.
        if (count == 0) p.components[0] = 0;
        return true;
    }
    // One reader for three directives: the offset keeps their ids apart, and hasSize tells whether
    // a size follows the id.
    bool CustomWith(int32_t idOffset, bool hasSize) {
        InstallBlock* block = CurrentPage()->install.get();
        if (!block) return true;
        if (block->lastComponent + 1 >= int32_t(block->components.size())) return TooMany();
        SetupComponent& comp = block->components[++block->lastComponent];
        comp = SetupComponent();
        auto drop = [&] {
            comp = SetupComponent();
            --block->lastComponent;
            return false;
        };
        const std::string id = Next();
        // The forms with a size insist on numbers; without a size the id is converted unchecked.
        if (hasSize && !SetupIsNumber(id)) return drop();
        // A script id 3 becomes 3, 53 or 103 depending on the directive; the page code treats the
        // first ten ids of each group as mandatory.
        comp.id = SetupToInteger(id) + idOffset;
        if (hasSize) {
            const std::string size = Next();
            if (!SetupIsNumber(size)) return drop();
            comp.size = SetupToInteger(size);
        }
        if (!StoreNext(comp.name) || !Store(comp.help, c_.ResolveText(Next()))) return drop();
        const std::string folder = Next();
        // The folder is optional: if the closing word stands in its place, the component is
        // complete and its folder stays unset.
        if (EqualsNoCase(folder, "#ENDCUSTOM")) return true;
        if (!StorePath(comp.folder, folder)) return drop();
        Next();  // the closing word, not compared
        return true;
    }
    bool Custom() { return CustomWith(0, false); }
    bool CustomEx() { return CustomWith(50, true); }
    bool CustomEx2() { return CustomWith(100, true); }
    bool EndInstall() {
        SetupPage* page = CurrentPage();
        if (InstallBlock* b = page->install.get()) {
            // A block needs both titles and a first preset and first component with name and help.
            // An incomplete one is removed, and unless something else fills the pane, End() then
            // rejects the page.
            if (b->title.empty() || b->subtitle.empty() || b->presets[0].name.empty() || b->presets[0].help.empty() ||
                b->components[0].name.empty() || b->components[0].help.empty())
                page->install.reset();
        }
        c_.state = kStatePage;
        return true;
    }

    // --- the end
    bool End() {
        // One page that is incomplete refuses the whole script. The loop must stop after Reset(),
        // since the pages it walks over have been reset.
        for (int32_t i = c_.lastPage; i >= 0; --i) {
            const SetupPage& p = c_.pages[i];
            const SetupMenuItem& first = p.items[0];
            // Ids below 10 are refused because the page code treats them as no page.
            if (p.id < 10 || p.title.empty() || first.label.empty() || first.help.empty() || !HasPaneContent(p)) {
                c_.Reset();
                break;
            }
        }
        if (c_.caption.empty() || c_.backgroundName.empty() || reservedKindWord_) c_.Reset();
        // The rectangles are replaced together: if one is not set, the values given for the other
        // two are lost as well.
        if (c_.menuRect.IsZero() || c_.paneRect.IsZero() || c_.helpRect.IsZero()) {
            c_.menuRect = {16, 16, 160, 220};
            c_.paneRect = {176, 16, 618, 340};
            c_.helpRect = {176, 356, 618, 438};
        }
        // An empty caption is how a reset above shows here, so this one test covers the failures
        // of the whole check.
        c_.state = c_.caption.empty() ? kStateRejected : kStateReady;
        return true;
    }
};

// The second column is the grammar: it says in which state a directive is accepted, while the
// handler decides which state follows. The table is searched from the top up to the null name, so
// that entry must stay last.
const SetupScriptParser::Directive SetupScriptParser::kDirectives[] = {
    {"#START", kAnyState, &SetupScriptParser::Start},
    {"#INIT", kStateHeader, &SetupScriptParser::Init},
    {"#WIDE", kStateHeader, &SetupScriptParser::Wide},
    {"#REDUCE", kStateHeader, &SetupScriptParser::Reduce},
    {"#PRESETONLY", kStateHeader, &SetupScriptParser::PresetOnly},
    {"#FILEPATH", kStateHeader, &SetupScriptParser::FilePath},
    {"#APPLICATION", kStateHeader, &SetupScriptParser::Application},
    {"#EXEFILE", kStateHeader, &SetupScriptParser::ExeFile},
    {"#INFOFILE", kStateHeader, &SetupScriptParser::InfoFile},
    {"#README", kStateHeader, &SetupScriptParser::Readme},
    {"#SETUPEXE", kStateHeader, &SetupScriptParser::SetupExe},
    {"#SAVEFILE", kStateHeader, &SetupScriptParser::SaveFile},
    {"#SAVEFOLDER", kStateHeader, &SetupScriptParser::SaveFolder},
    {"#ADDPATH", kStateHeader, &SetupScriptParser::AddPath},
    {"#VOLUME", kAnyState, &SetupScriptParser::Volume},
    {"#VOLUMEDEMO", kAnyState, &SetupScriptParser::VolumeDemo},
    {"#CHECKDXVERSION", kAnyState, &SetupScriptParser::CheckDxVersion},
    {"#OS95DXPATH", kAnyState, &SetupScriptParser::Os95},
    {"#OS98DXPATH", kAnyState, &SetupScriptParser::Os98},
    {"#OSMEDXPATH", kAnyState, &SetupScriptParser::OsMe},
    {"#OS2000DXPATH", kAnyState, &SetupScriptParser::Os2000},
    {"#OSXPDXPATH", kAnyState, &SetupScriptParser::OsXp},
    {"#SETPOS", kStateHeader, &SetupScriptParser::SetPos},
    {"#SETCOLOR", kStateHeader, &SetupScriptParser::SetColor},
    {"#TEXT", kStateHeader, &SetupScriptParser::Text},
    {"#PAGE", kStateHeader, &SetupScriptParser::Page},
    {"#ENDPAGE", kStatePage, &SetupScriptParser::EndPage},
    {"#MENU", kStatePage, &SetupScriptParser::Menu},
    {"#ITEM", kStateMenu, &SetupScriptParser::Item},
    {"#JUMP", kStateMenu, &SetupScriptParser::Jump},
    {"#RETURN", kStateMenu, &SetupScriptParser::Return},
    {"#EXIT", kStateMenu, &SetupScriptParser::Exit},
    {"#SELECT", kStateMenu, &SetupScriptParser::Select},
    {"#EXECUTE", kStateMenu, &SetupScriptParser::Execute},
    {"#GAME", kStateMenu, &SetupScriptParser::Game},
    {"#ENDMENU", kStateMenu, &SetupScriptParser::EndMenu},
    {"#PANE", kStatePage, &SetupScriptParser::Pane},
    {"#DISP", kStatePaneText, &SetupScriptParser::Disp},
    {"#DIVIDE", kStatePaneText, &SetupScriptParser::Divide},
    {"#OPTION", kStatePaneOptions, &SetupScriptParser::Option},
    {"#ENDPANE", kAnyState, &SetupScriptParser::EndPane},
    {"#INSTALL", kStatePage, &SetupScriptParser::Install},
    {"#PRESET", kStateInstall, &SetupScriptParser::Preset},
    {"#CUSTOM", kStateInstall, &SetupScriptParser::Custom},
    {"#CUSTOMEX", kStateInstall, &SetupScriptParser::CustomEx},
    {"#CUSTOMEX2", kStateInstall, &SetupScriptParser::CustomEx2},
    {"#ENDINSTALL", kStateInstall, &SetupScriptParser::EndInstall},
    {"#END", kStateHeader, &SetupScriptParser::End},
    {nullptr, 0, nullptr},
};

// A file that cannot be loaded returns 0 before the parser has touched the controller.
int SetupController::LoadScript(const char* fileName) {
    if (!tokenizer.Load(fileName)) return 0;
    return SetupScriptParser(*this).Run();
}

// Parses bytes already in memory by the same rules as a file.
int SetupController::LoadScriptFromMemory(std::string_view bytes) {
    tokenizer.LoadFromMemory(bytes);
    return SetupScriptParser(*this).Run();
}

// A token that is no number is the text itself, so a text consisting of digits alone has to be
// registered and given by its number.
std::string SetupController::ResolveText(std::string_view token) const {
    if (!SetupIsNumber(token)) return std::string(token);
    const int32_t id = SetupToInteger(token);
    // The last entry with the id is taken, so for a text in several parts this gives its final
    // part.
    for (int32_t i = lastText; i >= 0; --i) {
        if (texts[i].id != id) continue;
        if (texts[i].length != 0) return std::string(texts[i].text.view());
        // An empty last entry ends the search: earlier parts are not tried, and the not-found text
        // is returned.
        break;
    }
    return SJ(kTextNotFound);
}

// The number of entries with one id is the number of parts the menu steps through; 0 means the id
// is unknown.
int SetupController::CountTextParts(int32_t id) const {
    int n = 0;
    for (int32_t i = 0; i <= lastText; ++i)
        if (texts[i].id == id) ++n;
    return n;
}
