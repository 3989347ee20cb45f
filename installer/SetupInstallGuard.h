#pragma once
// Where an uninstallation may delete: inside the installation folder as it really is,
// never through a symbolic link out of it, and never in or of the home folder, a drive
// root, the special folders or any folder above them, whatever the record names.
#include <string>
#include <string_view>
#include <vector>

class RemovalGuard {
public:
    explicit RemovalGuard(std::string_view folder);

    // The folder exists and is none of the protected ones.
    bool Usable() const { return !root_.empty(); }
    // The path is the installation folder or lies inside it (links resolved).
    bool Holds(std::string_view path) const;
    // A file directly in a folder inside the installation folder (the file itself may be
    // a link: deleting it removes the link only).
    bool MayDeleteFile(std::string_view path) const;
    // The installation folder itself or a folder inside it.
    bool MayRemoveFolder(std::string_view path) const;
    // A folder above the installation folder.
    bool MayRemoveFolderAbove(std::string_view path) const;

private:
    bool Protected(const std::string& native) const;
    std::string root_;  // the folder's resolved host path; empty when unusable
    std::vector<std::string> protected_;
};
