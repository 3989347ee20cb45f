/*
 * Turns file failures into messages built in UTF-8, with just the box text converted to Shift-JIS.
 * ReportFailure writes the terminal line before it opens the box. SetDamagedFileAside tries the
 * move first and words its message by the outcome.
 */
#include "app/FailureReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/AppContext.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"

void ReportLine(const std::string& line) {
    std::fprintf(stderr, "velm: %s\n", line.c_str());
    std::fflush(stderr);
}

void ReportFailure(platform::WindowHandle owner, const std::string& boxTextSjis, const std::string& line) {
    ReportLine(line);
    platform::MessageBox(owner, boxTextSjis.c_str(), g_AppContext.caption.c_str(), platform::MB_ICONWARNING);
}

void ReportWriteFailure(const std::string& path) {
    // Read before anything else, since building the strings below may change errno. Zero means no
    // system error was recorded, so the general reason is used.
    const int error = errno;
    const std::string reason = error ? std::strerror(error) : "the write did not complete";
    const std::string file = platform::NativePath(path);
    ReportFailure(g_AppContext.mainWindow, platform::Utf8ToSjis("「" + file + "」を保存できませんでした。\r\n" + reason),
                  "cannot save " + file + ": " + reason);
}

bool SetDamagedFileAside(const std::string& path, DamagedFile which, bool* told) {
    std::string kept;
    const bool moved = platform::KeepDamagedFile(path, &kept);
    // Leaves *told untouched, so a later damaged file still gets its box.
    if (moved && kept.empty())
        return true;  // nothing there to keep
    const bool saves = which == DamagedFile::Saves;
    const std::string file = platform::NativePath(path);
    const std::string head = std::string(saves ? "セーブデータ" : "設定ファイル") + "「" + file + "」が壊れていて読み込めません。\r\n";
    std::string box, line = std::string(saves ? "the save file " : "the settings file ") + file + " cannot be read";
    if (moved) {
        const std::string keptFile = platform::NativePath(kept);
        box = head + "元のファイルは「" + keptFile + "」として残し、" +
              (saves ? "新しいセーブデータを作ります。" : "読めなかった設定は初期値に戻します。");
        line += ": kept as " + keptFile;
    } else {
        box = head + "ファイルを移せないため、上書きせずにそのまま残します。";
        line += " and cannot be moved aside: it is left as it is and not written over";
    }
    // Calls that share one flag show a single box between them; later ones add just the terminal
    // line.
    if (*told) {
        ReportLine(line);
    } else {
        ReportFailure(g_AppContext.mainWindow, platform::Utf8ToSjis(box), line);
        *told = true;
    }
    return moved;
}
