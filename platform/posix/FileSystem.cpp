/*
 * Maps Windows-style Shift-JIS paths onto a POSIX file system and does file, folder, search and
 * clock work on the result. Calls that take a path first pass it through NativePath, which picks a
 * root and matches names without regard to ASCII case; WindowsPathFromNative goes the other way
 * for paths handed back. Open files travel as handles made from descriptors, with 0 for failure.
 * Whole-file saves go through a temporary and a rename, so a reader finds either the old contents
 * or the new. The process's current directory and two test overrides are the shared state.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "platform/Lasting.h"
#include "platform/Sjis.h"
#include "platform/Volumes.h"

namespace platform {

namespace {

// Guards g_programFolder, which ProgramFolder reads and SetProgramFolderForTest writes.
std::mutex g_lock;
Lasting<std::optional<std::string>> g_programFolderStore;
std::optional<std::string>& g_programFolder = g_programFolderStore.value;
// When set, GetLocalTime returns this instead of reading the clock.
std::optional<LocalTime> g_testTime;

// A handle is the descriptor plus one, because 0 is a valid descriptor but means failure as a
// handle: descriptor 3 travels as 4.
int Fd(FileHandle h) { return int(h - 1); }

// Bytes of multi-byte UTF-8 characters are 0x80 or more, so folding leaves them alone.
uint8_t FoldAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c; }

bool EqualNoCaseUtf8(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(uint8_t(a[i])) != FoldAscii(uint8_t(b[i]))) return false;
    return true;
}

// The Shift-JIS components of a path; "\" counts only outside a double-byte character.
std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const uint8_t c = uint8_t(path[i]);
        // A trail byte may be 0x5C, the code of the backslash, so the pair is taken whole before
        // the separator test. A lead byte at the very end has no partner and is kept as a single
        // byte.
        if (IsSjisLeadByte(c) && i + 1 < path.size()) {
            cur.push_back(char(c));
            cur.push_back(path[++i]);
            continue;
        }
        if (c == '\\' || c == '/') {
            // Empty parts are dropped, so leading, doubled and trailing separators add no
            // component.
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
            continue;
        }
        cur.push_back(char(c));
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string CurrentDirNative() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return "/";
    return buf;
}

std::string JoinNative(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool IsDirNative(const std::string& p) {
    struct stat st{};
    // stat follows links, so a link to a folder counts as a folder.
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ExistsNative(const std::string& p) {
    struct stat st{};
    // lstat looks at the entry itself, so a link whose target is gone still exists here.
    return lstat(p.c_str(), &st) == 0;
}

// A name in dir that equals `name` without regard to ASCII case ("" when none).
std::string FindNoCase(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return {};
    std::string found;
    // Where several names differ only in case, the first one the directory happens to return wins.
    while (dirent* e = readdir(d)) {
        if (EqualNoCaseUtf8(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string NormaliseNative(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string ReadLinkSelf() {
    char buf[PATH_MAX];
    // readlink adds no terminator; the byte held back from the size leaves room for it.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "/";
    buf[n] = '\0';
    return buf;
}

}  // namespace

// Builds the native path one component at a time from a drive root, "/" or the current directory.
// It does not require the file to exist, so it also serves for files about to be created. A drive
// letter without a separator, as in "C:x", starts at the drive's root too.
std::string NativePath(std::string_view path) {
    std::string root;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(uint8_t(path[0]))) {
        root = DriveRoot(path[0]);
        // An unknown drive gets a root of its own, such as "/nonexistent-drive-Q", so that its
        // paths are not mistaken for ones under the current directory.
        if (root.empty()) root = "/nonexistent-drive-" + std::string(1, char(std::toupper(uint8_t(path[0]))));
        rest = path.substr(2);
    } else if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        root = "/";
    } else {
        root = CurrentDirNative();
    }
    std::string out = NormaliseNative(root);
    bool resolving = true;
    for (const std::string& part : SplitComponents(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            // Worked out on the text alone, without asking where a link leads: "/a/b" becomes
            // "/a", and "/a" or "/" becomes "/".
            const std::size_t slash = out.find_last_of('/');
            out = slash == 0 || slash == std::string::npos ? "/" : out.substr(0, slash);
            continue;
        }
        const std::string name = SjisToUtf8(part);
        std::string candidate = JoinNative(out, name);
        // The exact spelling wins; the folder is scanned only when that is absent, so "DATA" finds
        // "data". After the first name with no match, nothing below can exist and the scans stop.
        if (resolving && !ExistsNative(candidate)) {
            const std::string other = FindNoCase(out, name);
            if (!other.empty()) candidate = JoinNative(out, other);
            else resolving = false;  // the rest is new: keep the names as given
        }
        out = candidate;
    }
    return out;
}

namespace {

// The drive whose root holds the path most closely, and the rest of the path below it.
const DriveInfo* DriveHolding(const std::vector<DriveInfo>& drives, const std::string& native, std::string* rest) {
    const DriveInfo* best = nullptr;
    for (const DriveInfo& d : drives) {
        const std::string& r = d.root;
        // Comparing with the slash added keeps "/mnt/cd" from counting as under "/mnt/c". Of the
        // roots that fit, the longest wins, so with "/" and "/mnt/c" the path "/mnt/c/x" leaves
        // the rest "/x".
        const bool under = r == "/" || native == r || native.compare(0, r.size() + 1, r + "/") == 0;
        if (under && (!best || r.size() > best->root.size())) best = &d;
    }
    *rest = best ? native.substr(best->root == "/" ? 0 : best->root.size()) : native;
    return best;
}

// Converting there and back has to give the same text; a character lost on the way shows as a
// difference.
bool HasSjisForm(const std::string& utf8) { return SjisToUtf8(Utf8ToSjis(utf8)) == utf8; }

}  // namespace

std::string WindowsPathFromNative(std::string_view nativeView) {
    std::string native(nativeView);
    if (native.empty() || native[0] != '/') native = JoinNative(CurrentDirNative(), native);
    std::vector<DriveInfo> drives = ListDrives();
    std::string rest;
    const DriveInfo* best = DriveHolding(drives, native, &rest);
    if (!HasSjisForm(rest)) {
        // A folder that Shift-JIS cannot name stands for itself as a drive, so what lies
        // below it keeps a path; the host name is never converted.
        std::size_t end = rest.size();
        // Moves end leftward over components that convert, stopping at the deepest one that does
        // not. With X unconvertible, "/a/X/b" under root "/" stops before "/b", so folder becomes
        // "/a/X" and the path below the new drive is "/b".
        while (end > 0 && HasSjisForm(rest.substr(end))) {
            const std::size_t slash = rest.find_last_of('/', end - 1);
            if (slash == std::string::npos) break;
            if (!HasSjisForm(rest.substr(slash, end - slash))) break;
            end = slash;
        }
        const std::string folder = native.substr(0, native.size() - rest.size() + end);
        if (MapFolderDrive(folder) != 0) {
            // best points into drives, so replacing the list makes it invalid; the search has to
            // run again at once, and it also works out rest afresh.
            drives = ListDrives();
            best = DriveHolding(drives, native, &rest);
        }
    }
    // A path that no drive holds is reported under Z.
    std::string out(1, best ? best->letter : 'Z');
    out += ":";
    std::string converted = Utf8ToSjis(rest);
    // Replacing byte by byte cannot split a character, because "/" is never a Shift-JIS trail
    // byte.
    for (char& c : converted)
        if (c == '/') c = '\\';
    // The drive's root leaves an empty rest, which becomes "C:\" rather than "C:".
    if (converted.empty() || converted[0] != '\\') out += "\\";
    out += converted;
    return out;
}

FileHandle OpenFile(std::string_view path, FileAccess access, FileCreation creation) {
    int flags = O_CLOEXEC;
    flags |= access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
    // CreateAlways empties an existing file and OpenAlways keeps its contents; with neither, the
    // file has to exist.
    if (creation == FileCreation::CreateAlways) flags |= O_CREAT | O_TRUNC;
    if (creation == FileCreation::OpenAlways) flags |= O_CREAT;
    const std::string native = NativePath(path);
    // open would accept a folder for reading, so folders are turned away first.
    if (IsDirNative(native)) return 0;
    const int fd = open(native.c_str(), flags, 0644);
    return fd < 0 ? 0 : FileHandle(fd) + 1;
}

void CloseFile(FileHandle file) {
    if (file > 0) close(Fd(file));
}

// Goes on until n bytes are in or the file ends. The end is no error: asking for 100 bytes with 30
// left returns true with done at 30. After a failure done stays 0, even if some bytes had arrived.
bool ReadFile(FileHandle file, void* buffer, uint32_t n, uint32_t* done) {
    if (done) *done = 0;
    if (file <= 0) return false;
    uint32_t total = 0;
    while (total < n) {
        const ssize_t r = read(Fd(file), static_cast<char*>(buffer) + total, n - total);
        // A signal interrupted the call before any data moved, so it is simply repeated.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        total += uint32_t(r);
    }
    if (done) *done = total;
    return true;
}

bool WriteFile(FileHandle file, const void* buffer, uint32_t n, uint32_t* done) {
    if (done) *done = 0;
    if (file <= 0) return false;
    uint32_t total = 0;
    // write may accept less than it was given, so the loop continues from total until all n bytes
    // are out.
    while (total < n) {
        const ssize_t w = write(Fd(file), static_cast<const char*>(buffer) + total, n - total);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        total += uint32_t(w);
    }
    if (done) *done = total;
    return true;
}

bool SeekFile(FileHandle file, int64_t offset, int origin) {
    if (file <= 0) return false;
    // Origin 0 is the start, 1 the current position, and any other value the end.
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return lseek(Fd(file), off_t(offset), whence) >= 0;
}

uint32_t GetFileSize(FileHandle file) {
    struct stat st{};
    if (file <= 0 || fstat(Fd(file), &st) != 0) return 0xFFFFFFFFu;
    // Just the low 32 bits: a 5 GiB file reports 1 GiB.
    return uint32_t(uint64_t(st.st_size) & 0xFFFFFFFFu);
}

bool CopyFileMetadata(FileHandle from, FileHandle to) {
    struct stat st{};
    if (from <= 0 || to <= 0 || fstat(Fd(from), &st) != 0) return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The result is held back so the permissions are still copied when setting the times fails.
    // Both have to succeed for true.
    const bool timesOk = futimens(Fd(to), times) == 0;
    return fchmod(Fd(to), st.st_mode & 0777) == 0 && timesOk;
}

// True for folders as well, and for links whose target is gone.
bool FileExists(std::string_view path) { return ExistsNative(NativePath(path)); }

bool DirectoryExists(std::string_view path) { return IsDirNative(NativePath(path)); }

bool DeleteFile(std::string_view path) {
    const std::string n = NativePath(path);
    // A link to a folder counts as a folder here and is not removed.
    return !IsDirNative(n) && unlink(n.c_str()) == 0;
}

// Makes the last level only, and returns false when the name already exists.
bool CreateDirectory(std::string_view path) { return mkdir(NativePath(path).c_str(), 0755) == 0; }

bool RemoveDirectory(std::string_view path) { return rmdir(NativePath(path).c_str()) == 0; }

std::string ResolvedNativePath(std::string_view path) {
    char buf[PATH_MAX];
    // realpath needs the whole path to exist; otherwise the result is empty.
    return realpath(NativePath(path).c_str(), buf) ? std::string(buf) : std::string();
}

bool GetFileStamp(std::string_view path, FileStamp* stamp) {
    struct stat st{};
    // Describes a link itself, not its target. The time below is in nanoseconds, so two saves
    // within one second can be told apart.
    if (lstat(NativePath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    stamp->size = uint64_t(st.st_size);
    stamp->modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return true;
}

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
    const std::string src = NativePath(from), dst = NativePath(to);
    struct stat st{};
    // Folders, pipes and devices are refused before anything is created.
    if (stat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (failIfExists && ExistsNative(dst)) return false;
    const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = false;
        if (r <= 0) break;
        ssize_t off = 0;
        // A short write leaves part of the block, so off marks how far the output has come.
        while (off < r) {
            const ssize_t w = write(out, buf + off, size_t(r - off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok) break;
    }
    close(in);
    // The mode given to open is reduced by the umask and ignored for a file that already existed,
    // so it is set again here.
    fchmod(out, st.st_mode & 0777);
    // Some file systems report a failed write only at close, so its result counts.
    if (close(out) != 0) ok = false;
    return ok;
}

bool ReplaceFile(std::string_view from, std::string_view to) {
    // rename puts the new file over the old in one step; it fails when the two lie on different
    // file systems.
    return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

namespace {

constexpr char kTemporaryMark[] = ".tmp-";  // then mkstemp's six characters

std::string FolderOf(const std::string& native) {
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// Removes what writes of this file cut short (a kill between creating the temporary and
// the rename) left beside it, so such files never pile up.
void RemoveStaleTemporaries(const std::string& native) {
    const std::string folder = FolderOf(native);
    const std::size_t slash = native.rfind('/');
    const std::string prefix = native.substr(slash == std::string::npos ? 0 : slash + 1) + kTemporaryMark;
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // The name must be the prefix plus exactly six characters, so "save.dat.tmp-Ab12Cd" goes
        // and "save.dat.tmp-old" stays. A temporary still being written for the same file would
        // match too, so writes of one path must not overlap.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlink((folder + "/" + name).c_str());
    }
    closedir(d);
}

// The rename reaches the disc only with its folder: without this a power cut soon after
// a save may bring the old file back.
void SyncFolder(const std::string& native) {
    const int fd = open(FolderOf(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over; the caller is not told.
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool WriteWholeFileAtomic(std::string_view path, const void* data, std::size_t size) {
    return WriteWholeFileAtomicWithReason(path, data, size, nullptr);
}

bool WriteWholeFileAtomicWithReason(std::string_view path, const void* data, std::size_t size, WriteFailure* why) {
    // The reason is set ahead of each stage, so a failure leaves the right one behind: Create for
    // making the temporary, Write for everything from the first byte to the rename.
    if (why) *why = WriteFailure::Create;
    const std::string dst = NativePath(path);
    RemoveStaleTemporaries(dst);
    // The temporary lies beside the target, as a rename works only within one file system.
    std::string tmp = dst + kTemporaryMark + "XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    if (why) *why = WriteFailure::Write;
    bool ok = true;
    std::size_t off = 0;
    while (off < size) {
        const ssize_t w = write(fd, static_cast<const char*>(data) + off, size - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        off += size_t(w);
    }
    // The data must be on disc before the rename, or a power cut could leave the new name on an
    // incomplete file.
    if (ok && fsync(fd) != 0) ok = false;
    // mkostemp creates the file for its owner alone; this gives it the permissions OpenFile asks
    // for.
    fchmod(fd, 0644);
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), dst.c_str()) != 0) ok = false;
    // The target has not been touched when any step fails, so removing the temporary leaves the
    // old file as it was.
    if (!ok) unlink(tmp.c_str());
    if (ok && why) *why = WriteFailure::None;
    if (ok) SyncFolder(dst);
    return ok;
}

void RemoveLeftoverTemporaries(std::string_view path) { RemoveStaleTemporaries(NativePath(path)); }

// Moves the file aside under the first free name: ".damaged", then ".damaged2" up to ".damaged99".
// With no file there, or a folder, it returns true and leaves keptAs empty, so the caller tells
// "nothing to keep" from "kept" by that string.
bool KeepDamagedFile(std::string_view path, std::string* keptAs) {
    keptAs->clear();
    const std::string native = NativePath(path);
    struct stat st {};
    if (lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
    const std::string base(path);
    for (int n = 1; n <= 99; ++n) {
        const std::string kept = base + ".damaged" + (n == 1 ? "" : std::to_string(n));
        const std::string to = NativePath(kept);
        // Renamed without replacing, so a kept file is never written over, even one made
        // since the name was looked at.
        if (renameat2(AT_FDCWD, native.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            SyncFolder(native);
            *keptAs = kept;
            return true;
        }
        if (errno == EEXIST) continue;
        // These two errors mean that the no-replace rename is not supported; any other is a real
        // failure and ends the search.
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without such renames: the name is looked at first.
        if (ExistsNative(to)) continue;
        if (rename(native.c_str(), to.c_str()) != 0) return false;
        SyncFolder(native);
        *keptAs = kept;
        return true;
    }
    // All 99 names are taken. errno is set so that a caller reading it finds that cause.
    errno = EEXIST;
    return false;
}

bool ReadWholeFile(std::string_view path, std::string* bytes) {
    const FileHandle f = OpenFile(path, FileAccess::Read, FileCreation::OpenExisting);
    if (!f) return false;
    std::string out;
    char buf[65536];
    bool ok = true;
    for (;;) {
        uint32_t got = 0;
        if (!ReadFile(f, buf, sizeof buf, &got)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        out.append(buf, got);
    }
    CloseFile(f);
    // bytes changes only after a complete read; on failure it keeps what it held.
    if (ok && bytes) *bytes = std::move(out);
    return ok;
}

namespace {

// A name as characters: one byte, or a lead byte and its trail byte.
std::vector<std::string_view> Characters(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        // A lead byte with nothing after it counts as one character, so the loop always moves
        // forward.
        const std::size_t n = IsSjisLeadByte(uint8_t(s[i])) && i + 1 < s.size() ? 2 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// A trail byte can have the code of an ASCII letter: folding would make 0x83 0x41 equal to 0x83
// 0x61, two different characters.
bool SameCharacter(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() == 2) return a == b;  // double-byte characters are never folded
    return FoldAscii(uint8_t(a[0])) == FoldAscii(uint8_t(b[0]));
}

// "*" any run of characters, "?" one character (a double-byte one counts as one).
bool Glob(std::string_view patternText, std::string_view nameText) {
    const std::vector<std::string_view> p = Characters(patternText), n = Characters(nameText);
    // star is the last "*" seen and mark the place in the name where its run ends for now. On a
    // mismatch the run grows by one and matching restarts after the star. For "*b" and "abb" the
    // run grows from "" to "a", then to "ab", and the last "b" matches. Going back to the latest
    // star is enough; earlier ones need no retry.
    std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        // A "*" in the pattern is kept out of the literal comparison, so it stays a wildcard even
        // when the name contains a "*".
        if (pi < p.size() && (p[pi] == "?" || (p[pi] != "*" && SameCharacter(p[pi], n[ni])))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == "*") {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*") ++pi;
    return pi == p.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // Windows rules: "*.*" is everything, and "x.*" also matches "x" without a dot.
    if (pattern == "*.*" || pattern == "*") return true;
    if (Glob(pattern, name)) return true;
    // "save.*" fails against "save" above for want of the dot, then matches here as "save". A name
    // that has a dot gets no second try.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return Glob(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool FindFiles(std::string_view pattern, std::vector<FindData>* out) {
    // The folder is everything up to the last separator outside a double-byte character.
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (IsSjisLeadByte(uint8_t(pattern[i])) && i + 1 < pattern.size()) {
            ++i;
            continue;
        }
        if (pattern[i] == '\\' || pattern[i] == '/') cut = i;
    }
    // The separator stays with the folder, so "\*.txt" searches the root; a pattern without one
    // searches the current directory.
    const std::string_view folder = cut == std::string_view::npos ? std::string_view(".") : pattern.substr(0, cut + 1);
    const std::string_view wild = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    const std::string dir = NativePath(folder);
    DIR* d = opendir(dir.c_str());
    // False means the folder could not be opened. A folder without matches gives true and an empty
    // list.
    if (!d) return false;
    std::vector<FindData> found;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        const std::string sjis = Utf8ToSjis(n);
        if (SjisToUtf8(sjis) != n) continue;  // no Shift-JIS form: not listed
        if (!WildcardMatch(wild, sjis)) continue;
        struct stat st{};
        // Follows links, so a link to a folder is listed as a directory. An entry whose target is
        // missing, or that vanished since it was read, is left out.
        if (stat(JoinNative(dir, n).c_str(), &st) != 0) continue;
        FindData f;
        f.name = sjis;
        f.directory = S_ISDIR(st.st_mode);
        f.size = uint32_t(uint64_t(st.st_size) & 0xFFFFFFFFu);
        found.push_back(std::move(f));
    }
    closedir(d);
    if (out) *out = std::move(found);
    return true;
}

std::string ModulePath() { return WindowsPathFromNative(ReadLinkSelf()); }

std::string ProgramFolder() {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The override comes back as stored; without one the folder is worked out from the
        // executable on each call, outside the lock.
        if (g_programFolder) return *g_programFolder;
    }
    std::string exe = ReadLinkSelf();
    const std::size_t slash = exe.find_last_of('/');
    exe = slash == std::string::npos || slash == 0 ? "/" : exe.substr(0, slash);
    std::string w = WindowsPathFromNative(exe);
    if (w.empty() || w.back() != '\\') w += "\\";
    return w;
}

void SetProgramFolderForTest(std::string_view folder) {
    std::lock_guard<std::mutex> guard(g_lock);
    std::string f(folder);
    if (!f.empty() && f.back() != '\\') f += "\\";
    // An empty string is stored as well and counts as an override from then on.
    g_programFolder = f;
}

std::string GetCurrentDirectory() {
    std::string w = WindowsPathFromNative(CurrentDirNative());
    if (w.size() > 3 && w.back() == '\\') w.pop_back();
    return w;
}

// Changes the directory of the whole process, and with it what relative paths mean in NativePath.
bool SetCurrentDirectory(std::string_view path) { return chdir(NativePath(path).c_str()) == 0; }

std::string TempFolder() {
    std::string base;
    // A relative XDG_CACHE_HOME is ignored; the next choices are the cache folder under HOME and
    // then /tmp.
    if (const char* c = std::getenv("XDG_CACHE_HOME"); c && c[0] == '/') base = c;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.cache";
    else base = "/tmp";
    // The result is not checked, since the folder usually exists already. Only this one level is
    // made, not its parents.
    mkdir(base.c_str(), 0700);
    // The user id in the name keeps users apart when the base is the shared /tmp.
    const std::string dir = base + "/quor-temp-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    std::string w = WindowsPathFromNative(dir);
    if (w.back() != '\\') w += "\\";
    return w;
}

LocalTime GetLocalTime() {
    if (g_testTime) return *g_testTime;
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    const time_t secs = tv.tv_sec;
    localtime_r(&secs, &tm);
    LocalTime t;
    // struct tm counts years from 1900 and months from 0, while LocalTime holds the full year and
    // months from 1.
    t.year = uint16_t(tm.tm_year + 1900);
    t.month = uint16_t(tm.tm_mon + 1);
    t.dayOfWeek = uint16_t(tm.tm_wday);
    t.day = uint16_t(tm.tm_mday);
    t.hour = uint16_t(tm.tm_hour);
    t.minute = uint16_t(tm.tm_min);
    t.second = uint16_t(tm.tm_sec);
    // Cuts off rather than rounds: 123999 microseconds give 123, so the value never reaches 1000.
    t.milliseconds = uint16_t(tv.tv_usec / 1000);
    return t;
}

void SetLocalTimeForTest(const LocalTime* time) {
    // The time is copied, so the caller's object may go away afterwards; null brings back the real
    // clock.
    g_testTime = time ? std::optional<LocalTime>(*time) : std::nullopt;
}

} // namespace platform
