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
    const int error = errno;
    const std::string reason = error ? std::strerror(error) : "the write did not complete";
    const std::string file = platform::NativePath(path);
    ReportFailure(g_AppContext.mainWindow, platform::Utf8ToSjis("「" + file + "」を保存できませんでした。\r\n" + reason),
                  "cannot save " + file + ": " + reason);
}
