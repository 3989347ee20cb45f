// The message window's face table, its font records and "fonttype.txt".
#include <string>

#include "engine/ScriptTextReader.h"
#include "message/FontFaceNames.h"
#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"
#include "platform/FileSystem.h"
#include "platform/Sjis.h"

// Keeps the face table and turns it, with the current size and style, into font records. Slot 0 is
// the base face: ReadFontSettings may replace it from the settings file, and it stands in for
// missing faces and bad indexes. textFont is the window's base record, from which BuildRunFont
// derives one record per run. measureFont is the single font handle owned here, and it is replaced
// or freed only through SelectTextFont and ReleaseTextFont.
void MessageWindow::ApplyFont() {
    textFont = platform::LogFont();
    textFont.height = currentSize;
    textFont.width = currentSize / 2;
    textFont.weight = 400;
    textFont.charSet = platform::kShiftJisCharset;
    CopyFaceName(textFont.faceName, faces[faceIndex].c_str());
}

// Changes the base record alone; BuildRunFont still takes its face from the table.
void MessageWindow::SetFaceName(const char* name) { CopyFaceName(textFont.faceName, name); }

void MessageWindow::SelectFace(int32_t i) {
    if (i >= 0 && i < faceCount) CopyFaceName(textFont.faceName, faces[i].c_str());
}

void MessageWindow::SelectInstalledFace(const char* name) {
    if (!IsFontInstalled(name)) return;
    faces[0].Assign(name);
    SelectFace(0);
}

int32_t MessageWindow::AddFace(const char* name) {
    // The result is the new count, so the added face has index result - 1; 0 means the table is
    // full. A face that is not installed still takes a slot, holding slot 0's face, so later
    // indexes do not shift.
    if (faceCount >= kFaceTableSize) return 0;
    if (IsFontInstalled(name))
        faces[faceCount].Assign(name);
    else
        faces[faceCount].AssignString(faces[0]);
    return ++faceCount;
}

void MessageWindow::BuildRunFont(platform::LogFont* out) const {
    *out = textFont;
    out->height = currentSize;
    out->width = currentSize / 2;
    out->italic = italic;
    const int32_t i = faceIndex >= 0 && faceIndex < faceCount ? faceIndex : 0;
    CopyFaceName(out->faceName, faces[i].c_str());
    // Bold needs anti-aliased text; without it the weight stays 400 whatever the bold flag says.
    out->weight = Host().AntiAliasText() && bold ? 700 : 400;
}

void MessageWindow::SelectTextFont(const platform::LogFont& font) {
    // The old handle is deleted here, so callers may select repeatedly without releasing first.
    if (measureFont) platform::DeleteFont(measureFont);
    measureFont = platform::CreateFontIndirect(font);
}

void MessageWindow::ReleaseTextFont() {
    if (measureFont) platform::DeleteFont(measureFont);
    measureFont = nullptr;
}

void MessageWindow::ChangeTextFont(const platform::LogFont& font) {
    ReleaseTextFont();
    SelectTextFont(font);
}

void MessageWindow::ReadFontSettings() {
    // Must come first, because IsFontInstalled looks in the table this fills.
    EnumerateInstalledFonts();
    MessageWindowHost& h = Host();
    ScriptTextReader reader;
    const std::string path = h.ProgramFolder() + "fonttype.txt";
    // Without the file the face, sizes and textFont keep their earlier values.
    if (reader.Load(path.c_str()) != 0) return;
    std::string face(1000, '\0');
    if (reader.NextTokenBounded(face.data(), 999) == 0) {
        face.resize(std::char_traits<char>::length(face.c_str()));
        if (IsFontInstalled(face.c_str())) faces[0].Assign(face.c_str());
    }
    char token[1024];
    // The values are read by position: face, anti-alias, size, list switch. Anti-alias can only be
    // turned on here; anything but 1 leaves the setting alone. A size of 0 means 20.
    const uint8_t antiAlias = uint8_t(reader.ReadInt(token, 1000));
    const uint8_t size = uint8_t(reader.ReadInt(token, 1000));
    const uint8_t writeList = uint8_t(reader.ReadInt(token, 1000));
    if (antiAlias == 1) h.SetAntiAliasText(1);
    defaultSize = size ? size : 20;
    currentSize = defaultSize;
    if (writeList == 1) {
        std::string list;
        for (int32_t i = 0; i < g_FontFaceCount; ++i) {
            list += g_FontFaceNames[i].c_str();
            list += "\r\n";
        }
        std::string log = platform::GetCurrentDirectory();
        // A final 0x5C may be the trail byte of a double-byte character.
        bool separator = false;
        for (size_t i = 0; i < log.size(); ++i) {
            separator = log[i] == '\\';
            if (platform::IsSjisLeadByte(uint8_t(log[i])) && i + 1 < log.size()) separator = false, ++i;
        }
        if (!separator) log += '\\';
        log += "fontlist.log";
        platform::DeleteFile(log);
        platform::WriteWholeFileAtomic(log, list.data(), list.size());
    }
    // Last, so that textFont picks up the face and size just read.
    ApplyFont();
}
