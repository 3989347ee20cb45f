#pragma once

// Files and paths as the game and the installer use them: Windows-style Shift-JIS path
// strings ("C:\quor\games\tovu\cg\", "tovu_save.sav") mapped onto the host's files.
//
// Mapping rules:
//  - Drive letters stand for host folders: C: is the user's home folder, Z: is "/", and
//    further letters are discs (see platform/Volumes.h). A path without a drive is
//    relative to the current folder; a path that starts with "/" is a host path.
//  - "\" is a separator only outside a double-byte character (表 is 95 5C); "/" is one
//    too. Runs of separators count as one. Components go from CP932 to UTF-8.
//  - When a component does not exist exactly, it is matched without regard to ASCII
//    case, since game data was made on a case-insensitive file system.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using FileHandle = intptr_t;  // 0 = no file

enum class FileAccess { Read, Write, ReadWrite };
enum class FileCreation { CreateAlways, OpenAlways, OpenExisting };

// 0 when the file cannot be opened or created.
FileHandle OpenFile(std::string_view path, FileAccess access, FileCreation creation);
void CloseFile(FileHandle file);
// false on failure; *done gets the bytes moved (0 at the end of the file).
bool ReadFile(FileHandle file, void* buffer, uint32_t n, uint32_t* done);
bool WriteFile(FileHandle file, const void* buffer, uint32_t n, uint32_t* done);
// origin 0 = from the start, 1 = from the current position, 2 = from the end.
bool SeekFile(FileHandle file, int64_t offset, int origin);
// The size's low 32 bits (0xFFFFFFFF on failure).
uint32_t GetFileSize(FileHandle file);
// Gives `to` the access and modification times and the permission bits of `from` (so a
// copied program stays runnable); the creation time cannot be set and is left alone.
bool CopyFileMetadata(FileHandle from, FileHandle to);

bool FileExists(std::string_view path);       // a file or a folder
bool DirectoryExists(std::string_view path);
bool DeleteFile(std::string_view path);
bool CreateDirectory(std::string_view path);
bool RemoveDirectory(std::string_view path);  // fails when not empty
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists);

// The host path of an existing file or folder with ".", ".." and every symbolic link
// resolved ("" when it does not exist): what a deletion there would really reach.
std::string ResolvedNativePath(std::string_view path);
// The size and modification time (nanoseconds) of a file or link itself (a link is not
// followed); false for a folder or nothing.
struct FileStamp {
    uint64_t size = 0;
    int64_t modified = 0;
};
bool GetFileStamp(std::string_view path, FileStamp* stamp);
// Replaces `to` with `from` in one step (the last move of a safe save).
bool ReplaceFile(std::string_view from, std::string_view to);

// Writes a whole file safely: to a temporary beside it ("<name>.tmp-" and six characters,
// flushed to the disc), then renamed over it, so the old file stays whole when anything
// fails or the program is killed. Temporaries that killed writes of the file left are
// removed first.
bool WriteWholeFileAtomic(std::string_view path, const void* data, std::size_t size);
// The same, telling a file that could not be created from a failure after it was made.
enum class WriteFailure { None, Create, Write };
bool WriteWholeFileAtomicWithReason(std::string_view path, const void* data, std::size_t size, WriteFailure* why);
// Removes the temporaries that killed writes of this file left beside it (the name, ".tmp-"
// and six characters); run before the file is first read.
void RemoveLeftoverTemporaries(std::string_view path);
// Moves a file that could not be read out of the way of a new one: renamed beside itself
// to "<name>.damaged", or the first free of ".damaged2" to ".damaged99", never over an
// earlier kept file. *keptAs gets the new path, or "" when there was no file to keep (none
// there, or a folder). False when a file is there and stays: every name is taken or the
// rename failed.
bool KeepDamagedFile(std::string_view path, std::string* keptAs);
bool ReadWholeFile(std::string_view path, std::string* bytes);

// Windows wildcard listing ("*.*" matches names without a dot too; case-insensitive).
struct FindData {
    std::string name;  // Shift-JIS
    bool directory = false;
    uint32_t size = 0;
};
// false only when the folder cannot be opened; an empty folder lists successfully.
bool FindFiles(std::string_view pattern, std::vector<FindData>* out);
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Folders, Windows-style with a trailing "\".
std::string ProgramFolder();  // the folder of the running program
void SetProgramFolderForTest(std::string_view folder);
std::string GetCurrentDirectory();  // without a trailing "\" (except a root)
bool SetCurrentDirectory(std::string_view path);
std::string TempFolder();  // private to the user, the same for every start
std::string ModulePath();  // the running program file

// The host path (UTF-8) of a Windows-style path, resolving case where needed.
std::string NativePath(std::string_view path);
// The Windows-style form of a host path (longest matching drive root).
std::string WindowsPathFromNative(std::string_view native);

struct LocalTime {
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};
LocalTime GetLocalTime();
void SetLocalTimeForTest(const LocalTime* time);  // null: the real clock again

} // namespace platform
