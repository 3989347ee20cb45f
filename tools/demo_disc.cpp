// demo_disc: lays out the demo game's installation disc.
//   demo_disc GAME_DIR INSTALLER DISC_DIR
// GAME_DIR is the built demo game folder (the game program, its sources and data folders);
// INSTALLER is the built installer program. DISC_DIR receives:
//   install        the installer
//   install.ist    its script (Shift-JIS): pages, options, presets, components, the folder page
//   install.cwl    its background picture (LZ-compressed, 800 x 600)
//   data\          the game's files: the files of GAME_DIR are one component, each of its
//                  folders another; the compiled story is added, so the installed game
//                  starts without an argument
// Run it again after the game changed: the disc is made anew each time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "installer/SetupImageBuffer.h"
#include "installer/SetupLz.h"
#include "platform/Sjis.h"

namespace {

namespace fs = std::filesystem;

// Texts joined by appends: GCC 12 at -O3 misreports "literal" + string as an overlapping copy.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s.append(p);
    return s;
}

// Returns 1 so that a caller can report and leave in one statement, and Make's result then becomes
// the exit status. The length goes to printf with the pointer because a string_view need not end
// in a NUL.
int Fail(std::string_view message) {
    std::fprintf(stderr, "demo_disc: %.*s\n", int(message.size()), message.data());
    return 1;
}

// Binary mode matters: the scripts already carry their CR LF and the picture is raw data, so no
// byte may be translated on the way. The parent folder must exist, since opening a stream does not
// create one.
bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Shift-JIS with CR LF line ends, as the installer's own files are; false when a text
// has a character Shift-JIS cannot hold.
bool Sjis(const std::string& utf8, std::string* out) {
    std::string crlf;
    for (char c : utf8) {
        // Expects bare LF input, because a text that already had CR LF would come out as CR CR LF.
        // Going byte by byte is fine in UTF-8, where 0x0A never occurs inside a longer character.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    *out = platform::Utf8ToSjis(crlf);
    // The way back is compared with the expanded text, not with the argument, since the line ends
    // have changed by now. *out is filled in even when the result is false.
    return platform::SjisToUtf8(*out) == crlf;
}

// ------------------------------------------------------------------ the picture

constexpr int kWidth = 800, kHeight = 600;

// Packs three channels of 0.0 to 1.0 into five bits each, red highest and the top bit clear. The
// sun's 1.0, 0.78, 0.45 become 31, 24, 14 and so 0x7F0E. The clamp keeps a channel that leaves the
// range from spilling into its neighbour's bits.
uint16_t Rgb555(double r, double g, double b) {
    const auto c = [](double v) { return uint16_t(std::clamp(int(std::lround(v * 31.0)), 0, 31)); };
    return uint16_t(c(r) << 10 | c(g) << 5 | c(b));
}

// Dusk over low hills: the sky darkens upwards, a setting sun, a few stars; the regions
// the installer tints stay readable over it.
std::vector<uint16_t> Background() {
    std::vector<uint16_t> px(std::size_t(kWidth) * kHeight);
    // The seed is fixed, so repeated runs of one build place the same stars. The arithmetic is
    // unsigned on purpose: it wraps at 32 bits, where a signed overflow would be undefined.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::vector<int> stars;
    // Each star is stored as a pixel index, column plus row times width. Rows stop at 379, so the
    // largest index is 303999, well inside the 480000 pixels, and no star can land on a hill,
    // whose highest possible edge is row 412.
    for (int i = 0; i < 90; ++i) stars.push_back(int(next() % kWidth) + int(next() % 380) * kWidth);
    for (int y = 0; y < kHeight; ++y) {
        const double t = double(y) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            // t runs from 0 at the top to just under 1 at the bottom. Squaring it for red and
            // green holds the warm colour back to the lower part: the top row is 0.08, 0.06, 0.28
            // and the bottom nears 0.93, 0.41, 0.43.
            double r = 0.08 + 0.85 * t * t, g = 0.06 + 0.35 * t * t, b = 0.28 + 0.15 * t;
            const double dx = x - 610.0, dy = y - 455.0, d = std::sqrt(dx * dx + dy * dy);
            if (d < 46) {
                r = 1.0, g = 0.78, b = 0.45;
            } else if (d < 140) {
                // 94 is the width of the ring between the radii 46 and 140, so the glow falls from
                // 0.35 at the sun's edge to 0 at the outer radius; at a distance of 93 it is
                // 0.175. A change to either radius needs this number changed too.
                const double glow = (140 - d) / 94 * 0.35;
                r += glow, g += glow * 0.6, b += glow * 0.2;
            }
            // Two hills in front of the sun.
            const double hill1 = 470 + 40 * std::sin(x / 120.0) + 18 * std::sin(x / 37.0);
            const double hill2 = 520 + 30 * std::sin(x / 90.0 + 1.7);
            // Comes after the sun so that the hills cover it: at column 610 the farther hill
            // starts near row 420, which leaves only the upper rim of the disc in view. The
            // nearer, darker hill is tested first because it wins where both apply.
            if (y > hill2) r = 0.05, g = 0.08, b = 0.10;
            else if (y > hill1) r = 0.12, g = 0.12, b = 0.20;
            px[std::size_t(y) * kWidth + x] = Rgb555(r, g, b);
        }
    }
    for (int s : stars) px[std::size_t(s)] = Rgb555(0.9, 0.9, 1.0);
    return px;
}

// ------------------------------------------------------------------ the components

struct Component {
    // Ties a component's #CUSTOM entry to the #PRESET lists that name it, so it must be unique
    // within one script. 0 is the part made of the files beside the game program.
    int id;
    std::string name, help, folder;  // folder "" for the files beside the game program
    // Read only for the smallest preset, which leaves such parts out.
    bool optional;
};

// What the demo's folders hold, by name; an unknown folder is installed as it is.
Component Describe(const std::string& folder, int* nextMandatory) {
    // The fixed ids leave a gap from 3 to 19; unknown folders are numbered from 3 upwards, and
    // Make stops them before they go past 9.
    static const std::map<std::string, Component> known = {
        {"cg", {1, "画像", "背景、立ち絵、イベント画像とボタンの画像（必ずインストールされます）", "cg", false}},
        {"bgm", {2, "音楽", "音楽と効果音（必ずインストールされます）", "bgm", false}},
        {"voice", {20, "音声", "登場人物の声：なくても文章は読めます", "voice", true}},
        {"movie", {21, "ムービー", "オープニングと回想のムービー：なくても遊べます", "movie", true}},
    };
    if (const auto it = known.find(folder); it != known.end()) return it->second;
    // Only an unknown folder uses up a number. With the counter at 3, the first one gets id 3, its
    // own folder name as its title, and a place in all three presets because it is not optional.
    return {(*nextMandatory)++, folder, Join({folder, "（必ずインストールされます）"}), folder, false};
}

// Nothing inside s is escaped, so s must not contain a quotation mark itself.
std::string Quoted(const std::string& s) { return Join({"\"", s, "\""}); }

// Builds the whole script as UTF-8 with LF line ends; Make passes it through Sjis before writing.
// The parts appear in the order given, both in the presets and in the #CUSTOM entries, so the
// caller sorts them first.
std::string Script(const std::vector<Component>& parts) {
    std::string all = "0", standard = "0", minimum = "0";
    for (const Component& c : parts) {
        // Part 0 already opens each of the three lists, so adding it here would name it twice.
        if (c.id == 0) continue;
        const std::string id = Join({" ", std::to_string(c.id)});
        all += id;
        // The middle preset goes by the folder name and the smallest by the optional flag. With
        // cg, bgm, voice and movie present, the lists are "0 1 2 20 21", "0 1 2 20" and "0 1 2".
        if (c.folder != "movie") standard += id;
        if (!c.optional) minimum += id;
    }
    // Pages refer to each other by number: #INIT names 10 and 30, the install path runs 10, 11,
    // 12, 13 and then 14 or 15, and the removal path runs 30 and then 31 or 32. Renumbering a page
    // means changing each reference to it. The data folder, velm and the file names must also
    // agree with what Make puts on the disc.
    std::string s =
        "// The demo disc's installer script (made by demo_disc).\n"
        "#START \"TOVU デモ セットアップ\" install\n"
        "#INIT 10 30\n"
        "#WIDE\n"
        "#FILEPATH data\\\n"
        "#APPLICATION \"TOVU デモ\"\n"
        "#EXEFILE velm\n"
        "#INFOFILE tovu_demo.inf\n"
        "#README readme.txt\n"
        "#SETUPEXE install\n"
        "#SAVEFILE tovu_save.sav\n"
        "#SAVEFILE tovu_system.dat\n"
        "#ADDPATH quor\\games\\tovu\n"
        "#VOLUME TOVU_DEMO\n"
        "#VOLUMEDEMO TOVU_DEMO\n"
        "#SETPOS MENU 16 16 232 440\n"
        "#SETPOS PANE 248 16 784 440\n"
        "#SETPOS HELP 16 456 784 584\n"
        "#SETCOLOR WINDOW 110 110 130\n"
        "#TEXT 20 \"「TOVU デモ」は、このゲーム実行環境を紹介する小さなノベルゲームです。@n@n"
        "文章と選択肢、立ち絵、音楽と音声、ムービー、セーブとロード、回想と音楽鑑賞の画面が入っています。\"\n"
        "#TEXT 20 \"インストールの種類は次の画面で選べます。@n@n"
        "音声とムービーは選ばなくても遊べます。インストール先は、その後の画面で変えられます。\"\n"
        "\n"
        "#PAGE 10 \"TOVU デモへようこそ\"\n"
        "  #MENU\n"
        "    #JUMP 11 \"インストール\" \"インストールの種類を選びます\"\n"
        "    #ITEM \"このデモについて\" \"デモの内容を読みます\" 20\n"
        "    #EXIT \"終了\" \"セットアップを終了します\"\n"
        "  #ENDMENU\n"
        "  #PANE #DISP \"TOVU デモのセットアップです。@n@n「インストール」を選ぶと、インストールの種類、"
        "オプション、インストール先の順に進みます。@n@n矢印キーとEnterキー、またはマウスで選んで下さい。\" #ENDPANE\n"
        "#ENDPAGE\n"
        "\n"
        "#PAGE 11 \"インストールの種類\"\n"
        "  #MENU\n"
        "    #JUMP 12 \"次へ\" \"オプションの設定に進みます\"\n"
        "    #RETURN \"戻る\" \"最初の画面に戻ります\"\n"
        "  #ENDMENU\n"
        "  #INSTALL 1 \"インストールの種類\" \"コンポーネント\"\n";
    s += Join({"    #PRESET \"フル\" \"すべてのファイルをインストールします\" ", all, " #ENDPRESET\n",
               "    #PRESET \"標準\" \"ムービー以外をインストールします\" ", standard, " #ENDPRESET\n",
               "    #PRESET \"最小\" \"音声とムービー以外をインストールします\" ", minimum, " #ENDPRESET\n"});
    for (const Component& c : parts) {
        s += Join({"    #CUSTOM ", std::to_string(c.id), " ", Quoted(c.name), " ", Quoted(c.help)});
        // Part 0 has no folder of its own, so its entry ends right after the help text.
        s += c.folder.empty() ? std::string(" #ENDCUSTOM\n") : Join({" ", c.folder, " #ENDCUSTOM\n"});
    }
    s += "  #ENDINSTALL\n"
         "#ENDPAGE\n"
         "\n"
         "#PAGE 12 \"オプション\"\n"
         "  #MENU\n"
         "    #JUMP 13 \"次へ\" \"インストール先の確認に進みます\"\n"
         "    #RETURN \"戻る\" \"インストールの種類に戻ります\"\n"
         "  #ENDMENU\n"
         "  #PANE #DISP \"インストールの後で行うことを選んで下さい。\" #DIVIDE 40\n"
         "    #OPTION PATH #OPTION SHORTCUT #OPTION README #OPTION EXECUTE\n"
         "  #ENDPANE\n"
         "#ENDPAGE\n"
         "\n"
         "#PAGE SELECT 13 \"インストール先\"\n"
         "  #MENU\n"
         "    #EXECUTE 14 15 \"インストール開始\" \"ファイルのコピーを始めます\"\n"
         "    #SELECT \"フォルダの変更\" \"インストールするフォルダを選びます\"\n"
         "    #RETURN \"戻る\" \"オプションの設定に戻ります\"\n"
         "  #ENDMENU\n"
         "  #PANE #DISP \"インストール先を確かめて下さい。@n@n\" #DISP PATH #ENDPANE\n"
         "#ENDPAGE\n"
         "\n"
         "#PAGE SUCCESS 14 \"インストール完了\"\n"
         "  #MENU\n"
         "    #GAME \"ゲーム開始\" \"インストールしたゲームを始めます\"\n"
         "    #EXIT \"終了\" \"セットアップを終了します\"\n"
         "  #ENDMENU\n"
         "  #PANE #DISP \"インストールが終わりました。@n@n「ゲーム開始」でゲームが始まります。@n"
         "アンインストールは、インストール先のセットアップを起動して行えます。\" #ENDPANE\n"
         "#ENDPAGE\n"
         "\n"
         "#PAGE FAILURE 15 \"インストール失敗\"\n"
         "  #MENU\n"
         "    #JUMP 10 \"最初から\" \"最初の画面に戻ります\"\n"
         "    #EXIT \"終了\" \"セットアップを終了します\"\n"
         "  #ENDMENU\n"
         "  #PANE #DISP \"インストールできませんでした。コピーしたファイルは削除しました。\" #ENDPANE\n"
         "#ENDPAGE\n"
         "\n"
         "#PAGE 30 \"アンインストール\"\n"
         "  #MENU\n"
         "    #GAME \"ゲーム開始\" \"インストールされたゲームを始めます\"\n"
         "    #EXECUTE 31 32 \"アンインストール\" \"インストールしたファイルを削除します\"\n"
         "    #EXIT \"終了\" \"セットアップを終了します\"\n"
         "  #ENDMENU\n"
         "  #PANE #DISP \"TOVU デモは次のフォルダにインストールされています。@n\" #DISP PATH #DIVIDE 110\n"
         "    #OPTION SAVEDATA #OPTION CG\n"
         "  #ENDPANE\n"
         "#ENDPAGE\n"
         "\n"
         "#PAGE SUCCESS 31 \"アンインストール完了\"\n"
         "  #MENU #EXIT \"終了\" \"セットアップを終了します\" #ENDMENU\n"
         "  #PANE #DISP \"TOVU デモを削除しました。\" #ENDPANE\n"
         "#ENDPAGE\n"
         "\n"
         "#PAGE FAILURE 32 \"アンインストール失敗\"\n"
         "  #MENU #EXIT \"終了\" \"セットアップを終了します\" #ENDMENU\n"
         "  #PANE #DISP \"削除するファイルが見つかりませんでした。\" #ENDPANE\n"
         "#ENDPAGE\n"
         "#END\n";
    return s;
}

// Names the same two save files as the #SAVEFILE lines of the script and as the files Make leaves
// out when copying; keep all three in step.
const char* const kReadme =
    "TOVU デモ\n"
    "\n"
    "このゲーム実行環境を紹介する小さなノベルゲームです。\n"
    "\n"
    "遊び方\n"
    "  左クリック、Enter    次の文章\n"
    "  右クリック、Space    メッセージウィンドウを隠す\n"
    "  S、L、C             セーブ、ロード、設定\n"
    "  Esc                 終了\n"
    "\n"
    "セーブデータ（tovu_save.sav、tovu_system.dat）はインストール先に作られます。\n"
    "アンインストールのときに消すかどうかを選べます。\n";

// The order matters: the data folder is filled first, because the compile runs inside it and the
// script is made from the folders found on the way. A failure returns at once and leaves a partial
// disc, which the next run clears.
int Make(const fs::path& game, const fs::path& installer, const fs::path& disc) {
    std::error_code ec;
    // Both checks come before the old disc is deleted, so a mistyped game folder does not cost the
    // existing one.
    if (!fs::is_directory(game)) return Fail(Join({"no game folder ", game.string()}));
    if (!fs::is_regular_file(game / "velm")) return Fail(Join({"no game program in ", game.string()}));
    // Deletes whatever DISC_DIR holds, not just the results of an earlier run.
    fs::remove_all(disc, ec);
    const fs::path data = disc / "data";
    fs::create_directories(data, ec);
    if (ec) return Fail(Join({"cannot make ", data.string()}));

    // The game's files, one folder level deep as the installer copies them; what a run of
    // the game leaves behind is not part of it.
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(game)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory()) {
            fs::create_directories(data / name, ec);
            for (const auto& f : fs::directory_iterator(e.path())) {
                // A successful copy clears ec, so the loop has to stop before the next one would
                // hide the failure. This also catches a folder that could not be made. The check
                // after the branches then reports it.
                if (ec) break;
                if (f.is_regular_file()) fs::copy_file(f.path(), data / name / f.path().filename(), ec);
            }
            folders.push_back(name);
        } else if (e.is_regular_file() && name != "compile.log" && name != "tovu_save.sav" && name != "tovu_system.dat") {
            fs::copy_file(e.path(), data / name, ec);
        }
        if (ec) return Fail(Join({"cannot copy ", e.path().string()}));
    }
    // Directory iteration has no set order. Sorting the names makes the same set of folders get
    // the same ids on each run.
    std::sort(folders.begin(), folders.end());

    // The compiled story, so the installed game starts in its default mode.
    const std::string compile = Join({"cd \"", data.string(), "\" && VELM_PLATFORM=headless ./velm 2"});
    // Runs the copied program from inside the data folder, not the one in GAME_DIR, so files it
    // writes to its working folder land on the disc. A failed cd also gives a nonzero status,
    // since && then skips the program.
    if (std::system(compile.c_str()) != 0)
        return Fail(Join({"the story does not compile (see ", (data / "compile.log").string(), ")"}));
    // Removed only after success, because the failure message above sends the reader to this log.
    fs::remove(data / "compile.log", ec);
    if (!fs::is_regular_file(data / "tovu_sce.dat")) return Fail("the compile left no tovu_sce.dat");

    std::string text;
    if (!Sjis(kReadme, &text) || !WriteFile(data / "readme.txt", text)) return Fail("cannot write readme.txt");

    std::vector<Component> parts = {{0, "本体", "ゲームのプログラムとシナリオ（必ずインストールされます）", "", false}};
    // Ids 1 and 2 belong to cg and bgm even when those folders are absent.
    int nextMandatory = 3;
    for (const std::string& f : folders) parts.push_back(Describe(f, &nextMandatory));
    // Folder order is not id order: bgm sorts before cg but has the higher id, and an unknown
    // folder named after voice still gets a number below 20.
    std::sort(parts.begin(), parts.end(), [](const Component& a, const Component& b) { return a.id < b.id; });
    // The counter holds the next free id, so 10 means that 3 to 9 are used up: seven unknown
    // folders pass and an eighth fails. The second test counts part 0 and the known folders too,
    // so seven unknown ones leave room for only two known ones.
    if (nextMandatory > 10 || parts.size() > 10) return Fail("too many folders for one install page");
    if (!Sjis(Script(parts), &text) || !WriteFile(disc / "install.ist", text)) return Fail("cannot write install.ist");

    const std::vector<uint16_t> px = Background();
    // The size passed here must match the one Background filled, since the pointer alone carries
    // no length.
    const std::string picture = CwdImageFormat::Encode(kWidth, kHeight, px.data(), 0x21, CwdImageFormat::kDefaultAddend);
    if (!WriteFile(disc / "install.cwl", LzCompress(picture))) return Fail("cannot write install.cwl");

    fs::copy_file(installer, disc / "install", fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail(Join({"cannot copy the installer ", installer.string()}));
    // Replaces the copied mode with 0755 instead of adding to it, so the installer can be run even
    // if the given file lacked the execute bits.
    fs::permissions(disc / "install", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, hence 4 for three arguments. Wrong usage exits with 2, which
    // sets it apart from the 1 of a failed build.
    if (argc != 4) {
        std::fprintf(stderr, "usage: demo_disc GAME_DIR INSTALLER DISC_DIR\n");
        return 2;
    }
    return Make(argv[1], argv[2], argv[3]);
}
