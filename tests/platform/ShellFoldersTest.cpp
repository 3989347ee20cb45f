// The user's folders as the desktop reports them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/Sjis.h"

namespace {

// Sets or clears an environment variable for one test and puts it back after.
class EnvVar {
public:
    // The name is kept as a pointer, so it must outlive the object; the literals used here do. The
    // old value is copied before the variable changes, because setenv and unsetenv may invalidate
    // what getenv returned.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set, which is not the same as set to an empty string: the
    // destructor then removes it.
    std::optional<std::string> old_;
};

TEST(ShellFolders, TheDesktopComesFromTheUserDirsFile) {
    const std::string home = std::string(VELM_BINARY_DIR) + "/shell_desktop";
    std::system(("rm -rf '" + home + "' && mkdir -p '" + home + "/conf'").c_str());
    // XDG_DESKTOP_DIR is cleared so that a value from the tester's own session cannot affect the
    // result. Objects are destroyed in reverse order, so the second change of XDG_CONFIG_HOME
    // further down is undone before this one.
    EnvVar h("HOME", home), conf("XDG_CONFIG_HOME", home + "/conf"), direct("XDG_DESKTOP_DIR", std::nullopt);
    struct Row {
        const char* file;  // user-dirs.dirs, null when there is none
        std::string desktop;
    };
    const Row rows[] = {
        {nullptr, home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n", home + "/デスクトップ"},
        {"# written by the desktop\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n  XDG_DESKTOP_DIR=\"/srv/desk top\"\n", "/srv/desk top"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", home},
        // Escaped characters, and values the format does not allow (relative, unquoted).
        {"XDG_DESKTOP_DIR=\"$HOME/a\\\"b\"\n", home + "/a\"b"},
        {"XDG_DESKTOP_DIR=\"desk\"\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIR=$HOME/bare\n", home + "/Desktop"},
        {"#XDG_DESKTOP_DIR=\"$HOME/old\"\n", home + "/Desktop"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file ? r.file : "(no file)");
        const std::string file = platform::WindowsPathFromNative(home + "/conf/user-dirs.dirs");
        // Each row starts without the previous row's file, so the row with null really tests a
        // missing file.
        platform::DeleteFile(file);
        if (r.file) {
            ASSERT_TRUE(platform::WriteWholeFileAtomic(file, r.file, std::string(r.file).size()));
        }
        // The folder comes back as a Windows path, and is turned into a native one to compare with
        // the row.
        EXPECT_EQ(platform::NativePath(platform::GetSpecialFolder(platform::CSIDL_DESKTOPDIRECTORY)), r.desktop);
    }
    // Without XDG_CONFIG_HOME the file is read from ~/.config.
    EnvVar noConf("XDG_CONFIG_HOME", std::nullopt);
    std::system(("mkdir -p '" + home + "/.config'").c_str());
    const std::string text = "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
    ASSERT_TRUE(platform::WriteWholeFileAtomic(platform::WindowsPathFromNative(home + "/.config/user-dirs.dirs"), text.data(),
                                               text.size()));
    // The last row's file is still in conf, and it would give Desktop; Bureau shows that the one
    // in .config was read.
    EXPECT_EQ(platform::NativePath(platform::GetSpecialFolder(platform::CSIDL_DESKTOPDIRECTORY)), home + "/Bureau");
}

}  // namespace
