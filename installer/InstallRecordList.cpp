/*
 * Turns an installed-files list into text and back: a header line, then one entry a line as key,
 * space, value, ended by CR LF. Composing leaves out values that are empty or hold a line break.
 * Parsing needs the exact header, then passes over lines it can't use, so one bad entry doesn't
 * lose the others. Keys and field order are spelled out in both functions and must change
 * together.
 */
#include "installer/InstallRecordList.h"

#include <charconv>

#include "installer/SetupUtil.h"

namespace {

constexpr std::string_view kHeader = "velm installed files 1";

bool Writable(std::string_view name) { return name.find_first_of("\r\n") == std::string_view::npos; }

// Takes the digits before the next space and steps past that space: "12 34 a b" leaves "34 a b".
// The number must fill its field, so "12x " or a value too large for the type fails and leaves the
// rest unmoved.
template <typename T>
bool ReadNumber(std::string_view& rest, T* value) {
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return false;
    const auto r = std::from_chars(rest.data(), rest.data() + space, *value);
    if (r.ec != std::errc() || r.ptr != rest.data() + space) return false;
    rest.remove_prefix(space + 1);
    return true;
}

}  // namespace

std::string ComposeInstallRecordList(const InstallRecordList& list) {
    std::string out(kHeader);
    out += "\r\n";
    const auto line = [&out](std::string_view key, std::string_view value) {
        if (value.empty() || !Writable(value)) return;
        out.append(key).append(" ").append(value).append("\r\n");
    };
    line("folder", list.folder);
    // The path comes last because it may hold spaces: the reader takes two numbers, then
    // everything left.
    for (const InstalledFile& f : list.files)
        if (!f.path.empty() && Writable(f.path))
            out += "file " + std::to_string(f.size) + " " + std::to_string(f.modified) + " " + f.path + "\r\n";
    for (const std::string& d : list.folders) line("dir", d);
    for (const std::string& a : list.above) line("above", a);
    for (const std::string& l : list.links) line("link", l);
    return out;
}

bool ParseInstallRecordList(std::string_view bytes, InstallRecordList* list) {
    *list = InstallRecordList();
    bool first = true;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // A last line without a line feed uses up all the bytes, which ends the loop.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            if (line != kHeader) return false;
            first = false;
            continue;
        }
        const std::size_t space = line.find(' ');
        // A CR inside could never have been written.
        if (space == std::string_view::npos || space + 1 == line.size() || !Writable(line)) continue;
        const std::string_view key = line.substr(0, space);
        std::string_view rest = line.substr(space + 1);
        if (key == "folder") {
            list->folder.assign(rest);
        } else if (key == "file") {
            InstalledFile f;
            if (!ReadNumber(rest, &f.size) || !ReadNumber(rest, &f.modified)) continue;
            if (rest.empty() || !StaysInsideFolder(rest)) continue;
            f.path.assign(rest);
            list->files.push_back(std::move(f));
        } else if (key == "dir") {
            if (StaysInsideFolder(rest)) list->folders.emplace_back(rest);
        } else if (key == "above") {
            list->above.emplace_back(rest);
        } else if (key == "link") {
            list->links.emplace_back(rest);
        }
    }
    // Empty input never reaches the header and fails; a header alone is a valid, empty list.
    return !first;
}
