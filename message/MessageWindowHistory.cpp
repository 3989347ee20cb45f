// The message history: pushing, expanding flag and alias references, the save comment,
// and turning an entry into the marked-up text the layout reads.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"
#include "platform/Sjis.h"
#include "script/LocalFlags.h"
#include "script/SaveRecord.h"
#include "script/StringFlags.h"

namespace {

// Stores the last 61 messages, newest at index 0, and prepares one of them for display.
// PushMessage expands references before storing, so the history holds finished text, and it also
// writes the current save record's comment. RenderEntry joins speaker and text into one marked-up
// string, then runs layout, clearing and glyph rendering in that order. Text is handled as
// Shift-JIS bytes throughout, so scans and cuts step over whole characters.
bool IsLead(char c) { return platform::IsSjisLeadByte(static_cast<uint8_t>(c)); }

// Cuts text to at most n bytes without splitting a double-byte character.
void CutAtCharBoundary(std::string& text, size_t n) {
    if (text.size() <= n) return;
    size_t i = 0;
    while (i < n) {
        const size_t step = IsLead(text[i]) && i + 1 < text.size() ? 2 : 1;
        // A character that would cross the limit is dropped whole: two double-byte characters cut
        // to 3 bytes leave 2.
        if (i + step > n) break;
        i += step;
    }
    text.resize(i);
}

// Three decimal digits at text[at], or -1.
int ThreeDigits(const std::string& text, size_t at) {
    if (at + 3 > text.size()) return -1;
    int v = 0;
    for (size_t k = 0; k < 3; ++k) {
        const char c = text[at + k];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

MessageWindow::MessageWindow() {
    // Slot 0 has to be filled first, because ApplyFont copies the face from it.
    faces[0].Assign(platform::Sjis("ＭＳ ゴシック"));
    ApplyFont();
}

// The presenter may already be gone at the program's end: the surfaces are not touched.
MessageWindow::~MessageWindow() {
    ClearHistory();
    ReleaseTextFont();
}

// The pointer is kept but not deleted by the destructor, so the host must outlive its use here.
void MessageWindow::SetHost(MessageWindowHost* h) { host = h; }

MessageWindowHost& MessageWindow::Host() const { return host ? *host : GameMessageWindowHost(); }

// The returned pointer belongs to the entry and is good only until the history changes.
const char* MessageWindow::Voice(int32_t i) const {
    return i >= 0 && i < kHistorySize && history[i].voice ? history[i].voice->c_str() : nullptr;
}
const char* MessageWindow::Speaker(int32_t i) const {
    return i >= 0 && i < kHistorySize && history[i].speaker ? history[i].speaker->c_str() : nullptr;
}
const char* MessageWindow::Text(int32_t i) const {
    return i >= 0 && i < kHistorySize && history[i].text ? history[i].text->c_str() : nullptr;
}

void MessageWindow::PushMessage(const char* voice, const char* speaker, const char* text, char* speakerCopy) {
    MessageWindowHost& h = Host();
    // Goes from the oldest slot down so that no entry is overwritten before it has moved; the one
    // at index 60 is lost.
    for (int32_t i = kHistorySize - 1; i >= 1; --i) history[i] = std::move(history[i - 1]);
    Entry& e = history[0];
    // A moved-from optional still counts as holding a value. Without this reset, a null voice,
    // speaker or text would look present but empty.
    e = Entry();
    if (voice) e.voice = std::string(voice);
    String expanded;
    if (speaker) {
        ExpandVariables(expanded, speaker);
        e.speaker = std::string(expanded.c_str());
        // An expansion can reach 999 bytes, so speakerCopy needs room for 1000 with the
        // terminator.
        if (speakerCopy) std::strcpy(speakerCopy, expanded.c_str());
    }
    if (text) {
        ExpandVariables(expanded, text);
        e.text = std::string(expanded.c_str());
    }

    const std::string body = e.text ? *e.text : std::string();
    std::string comment = e.speaker ? *e.speaker : std::string();
    // A body of 399 bytes is joined to the speaker; from 400 on a message box appears and the
    // comment holds the speaker alone.
    if (body.size() < size_t(kCommentLimit)) {
        comment += body;
    } else {
        std::string box = platform::Sjis("長すぎます。不正終了を発生させる危険があるので、セーブコメントを保存せずに無視します：");
        box += body;
        CutAtCharBoundary(box, 999);
        h.MessageBox(1, box.c_str(), platform::Sjis("ロスカ苑"));
    }
    if (SaveRecord* record = h.CurrentRecord()) {
        // One byte is left free and the field is zeroed first, so the comment stays terminated and
        // nothing of a longer old one remains.
        CutAtCharBoundary(comment, sizeof(record->comment) - 1);
        std::memset(record->comment, 0, sizeof(record->comment));
        std::memcpy(record->comment, comment.data(), comment.size());
    }
}

// Replaces @s, @f and @g with three digits by flag values, and @{name} by what the alias resolves
// to. The result stops at 999 bytes, and text beyond that is dropped.
void MessageWindow::ExpandVariables(String& out, const char* text) {
    MessageWindowHost& h = Host();
    SaveRecord* record = h.CurrentRecord();
    std::string in = text ? text : "";
    std::string result;
    const size_t limit = kWorkBufferSize - 1;
    auto emit = [&](const char* bytes, size_t n) {
        // Refuses a piece that does not fit whole, so a double-byte character is not left half
        // written; the loop then ends.
        if (result.size() + n > limit) return false;
        result.append(bytes, n);
        return true;
    };
    size_t i = 0;
    bool full = false;
    while (i < in.size() && !full) {
        const char c = in[i];
        // Both bytes are copied together because a Shift-JIS trail byte can be 0x40, the code of
        // "@", and would otherwise be taken for a reference.
        if (IsLead(c)) {
            const size_t n = i + 1 < in.size() ? 2 : 1;
            full = !emit(&in[i], n);
            i += n;
            continue;
        }
        if (c != '@' || i + 1 >= in.size()) {
            full = !emit(&c, 1);
            ++i;
            continue;
        }
        const char code = in[i + 1];
        const int number = ThreeDigits(in, i + 2);
        // A missing record or a number outside the flag table gives an empty value, so the
        // reference disappears from the text. With fewer than three digits it is no reference and
        // stays as written.
        if ((code == 's' || code == 'f' || code == 'g') && number >= 0) {
            std::string value;
            if (code == 's') {
                if (record && number < kStringFlagCount)
                    value.assign(record->stringFlags[number], strnlen(record->stringFlags[number], kStringFlagSize));
            } else if (code == 'f') {
                if (record && number < kLocalFlagCount) value = std::to_string(record->localFlags[number]);
            } else if (number < kGlobalFlagCount) {
                value = std::to_string(h.GlobalFlag(number));
            }
            // A value that does not fit whole is cut at a character boundary.
            std::string cut = value;
            CutAtCharBoundary(cut, limit - result.size());
            // The value goes straight to the result and is not scanned again, so an "@" inside a
            // string flag stays plain text.
            result += cut;
            full = cut.size() < value.size();
            // Skips "@", the letter and three digits: with local flag 12 at 7, "@f012" becomes
            // "7".
            i += 5;
            continue;
        }
        if (code == '{') {
            size_t end = in.find('}', i + 2);
            // Without a closing brace the name runs to the end of the text.
            const size_t nameEnd = end == std::string::npos ? in.size() : end;
            std::string name = in.substr(i + 2, nameEnd - (i + 2));
            CutAtCharBoundary(name, 99);
            const size_t rest = end == std::string::npos ? in.size() : end + 1;
            const char* resolved = h.ResolveAlias(name.c_str());
            std::string value = resolved ? resolved : "";
            const char letter = value.empty() ? 0 : char(std::tolower(static_cast<unsigned char>(value[0])));
            if (letter == 'f' || letter == 's' || letter == 'g') {
                char ref[32];
                // Padding to three digits makes the form ThreeDigits accepts: an alias resolving
                // to "F12" becomes "@f012".
                std::snprintf(ref, sizeof(ref), "@%c%03d", letter, std::atoi(value.c_str() + 1));
                in = in.substr(0, i) + ref + in.substr(rest);
                continue;  // the rewritten reference is expanded from its "@"
            }
            std::string box = platform::Sjis("「");
            box += name;
            box += platform::Sjis("」を検索してください。\r\nAlias変換エラーが発生しています。\r\n\r\nスクリプタ、プログラマへの連絡が必要です。");
            h.MessageBox(0, box.c_str(), h.WindowCaption().c_str());
            h.DumpAliasLog();
            // An alias that does not resolve is reported and left out, and the text goes on after
            // the brace.
            i = rest;
            continue;
        }
        // Only the "@" is copied here; layout marks such as "@m" thus reach the stored text
        // unchanged.
        full = !emit(&c, 1);
        ++i;
    }
    out.Assign(result.c_str());
}

void MessageWindow::ResetLayoutState() {
    runStartX = 0;
    lineX = 0;
    surfaceY = 0;
    displayY = 4;
    indent = 0;
    bold = 0;
    italic = 0;
    faceIndex = 0;
    // The size returns to the default only if sizeChanged was set, so one chosen through
    // SetFontSize carries over to the next entry.
    if (sizeChanged) currentSize = defaultSize;
    sizeChanged = 0;
    // Takes the base colours, which RenderEntry loads from the settings before it calls this.
    currentTextColour = baseTextColour;
    currentShadowColour = baseShadowColour;
    glyphWait = 0;
    nextGlyphKind = kGlyphKindNormal;
}

int32_t MessageWindow::RenderEntry(int32_t i) {
    if (i < 0 || i >= kHistorySize) return -1;
    const Entry& e = history[i];
    const bool hasSpeaker = e.speaker.has_value();
    const bool hasText = e.text.has_value();
    // Returning -1 here leaves the previous runs and glyphs in place, so callers must draw only
    // when the result is 1.
    if ((!hasSpeaker || e.speaker->empty()) && (!hasText || e.text->empty())) return -1;

    MessageWindowHost& h = Host();
    const SystemDataBlock& s = h.Settings();
    baseTextColour = s.textColour.ToColorRef();
    baseShadowColour = s.shadowColour.ToColorRef();
    // Rendering an entry also brings back a hidden window.
    visible = 1;
    clearColour = h.AntiAliasText() ? 0xff000000 : kColourKey;

    if (!hasText) {
        // Nothing to lay out: an empty layout, so no earlier glyphs show for this entry.
        runs.clear();
        glyphs.clear();
        cursor = -1;
        ClearTextSurface();
        if (!hasSpeaker) return -1;
        shownEntry = i;
        return 1;
    }

    std::string marked;
    int32_t nameFlag = -1;
    size_t bufferSize = kWorkBufferSize;
    // ResetLayoutState does not touch this flag, so it is cleared here for entries without a
    // speaker name.
    namePart = 0;
    // A choice entry shows a system message in place of the speaker and is held to 199 bytes
    // instead of 999.
    if (hasSpeaker && *e.speaker == platform::Sjis("選択")) {
        marked = h.SystemMessage(7);
        marked += *e.text;
        bufferSize = kChoiceWorkBufferSize;
    } else if (hasSpeaker) {
        marked = *e.speaker + "@m" + *e.text;
        namePart = 1;
        nameFlag = 1;
    } else {
        marked = *e.text;
    }
    ResetLayoutState();
    CutAtCharBoundary(marked, bufferSize - 1);

    // The measuring font exists only during layout; each run carries its own font record. The
    // surface is cleared before the new glyphs are written.
    SelectTextFont(textFont);
    LayoutText(marked.c_str(), nameFlag);
    ReleaseTextFont();
    ClearTextSurface();
    RenderRuns(i);
    shownEntry = i;
    return 1;
}

// Overwrites only the parts given, without shifting the history, expanding references or updating
// the save comment.
void MessageWindow::ReplaceCurrentMessage(const char* voice, const char* speaker, const char* text) {
    if (voice) history[0].voice = std::string(voice);
    if (speaker) history[0].speaker = std::string(speaker);
    if (text) history[0].text = std::string(text);
}

void MessageWindow::ClearHistory() {
    for (Entry& e : history) e = Entry();
}

void MessageWindow::PlayVoice(int32_t i) {
    const char* v = Voice(i);
    if (v && *v) Host().PlayVoice(v);
}
