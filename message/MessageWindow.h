#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Rect.h"
#include "engine/String.h"
#include "platform/Text.h"

class DrawingSurface;
class MessageWindowHost;

// One stretch of text with one font and colour, as the renderer writes it.
struct MessageTextRun {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t textColour = 0;
    uint32_t shadowColour = 0;
    char text[120] = {};
    platform::LogFont font;
    int32_t bold = 0;
};

// One displayed character: its cell in the text surface and its place on screen.
struct MessageGlyph {
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t destX = 0;  // relative to the text rectangle's top-left
    int32_t destY = 0;
    int32_t instant = 0;
    uint32_t textColour = 0;
    uint32_t shadowColour = 0;
    int32_t glyphWait = 0;
    int32_t kind = 14;  // 14 normal, 12 key wait after this glyph
};

inline constexpr int32_t kGlyphKindNormal = 14;
inline constexpr int32_t kGlyphKindKeyWait = 12;

// The game screen's text box: message history, layout, glyphs and typewriter, fonts,
// frame and button panel, backlog.
class MessageWindow {
public:
    static constexpr int32_t kHistorySize = 61;
    static constexpr int32_t kFaceTableSize = 100;
    static constexpr int32_t kLineWidth = 600;
    static constexpr int32_t kWorkBufferSize = 1000;
    static constexpr int32_t kChoiceWorkBufferSize = 200;
    static constexpr int32_t kCommentLimit = 400;
    static constexpr uint32_t kColourKey = 0xffff00ff;

    enum SurfaceIndex {
        kFrame0 = 0,
        kBackground = 5,
        kComposed = 6,
        kLogSheet = 7,
        kLogPage = 8,
        kText = 9,
        kShadowFill = 10,
        kTextFill = 11,
        kSurfaceCount = 12,
    };

    MessageWindow();
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Null: the game's objects.
    void SetHost(MessageWindowHost* host);
    MessageWindowHost& Host() const;

    // --- history and message push
    void PushMessage(const char* voice, const char* speaker, const char* text, char* speakerCopy);
    void ExpandVariables(String& out, const char* text);
    int32_t RenderEntry(int32_t i);
    void ReplaceCurrentMessage(const char* voice, const char* speaker, const char* text);
    void ClearHistory();
    void PlayVoice(int32_t i);
    // Null for a missing string or an index outside 0..60.
    const char* Voice(int32_t i) const;
    const char* Speaker(int32_t i) const;
    const char* Text(int32_t i) const;

    // --- layout
    // text is laid out in a copy bounded to 999 bytes; nameFlag 1 turns the
    // continuation indent on.
    void LayoutText(const char* text, int32_t nameFlag);
    // The state every entry starts its layout with.
    void ResetLayoutState();
    int32_t MeasureChar(platform::FontHandle font, uint32_t code, platform::AbcWidths* abc, uint32_t* bufferSize,
                        int32_t singleByte);
    const std::vector<MessageTextRun>& Runs() const { return runs; }
    const std::vector<MessageGlyph>& Glyphs() const { return glyphs; }

    // --- glyphs and typewriter
    // Writes the string's grey glyph masks with the cell's top-left at (x, y), in the
    // target's own pixel family.
    static void DrawGlyphString(platform::FontHandle font, int32_t x, int32_t y, const char* text,
                                DrawingSurface* target);
    // The mask pixel of grey level v (1..64) in each family.
    static uint32_t MaskPixel32(uint32_t v) { return 0xFF000000u | ((4 * v - 1) & 255) * 0x010101u; }
    static uint16_t MaskPixel16(uint32_t v) { return uint16_t((((4 * v - 1) & 255) >> 3) * 0x0421u); }
    void RenderRuns(int32_t entry);
    void ClearTextSurface();
    void RestartText(DrawingSurface* target);
    int32_t DrawNextGlyphs(DrawingSurface* target, int32_t entry, uint8_t refill);
    static uint32_t SjisCharCode(const char* c) {
        return uint32_t(uint8_t(c[0])) << 8 | uint8_t(c[1]);
    }
    // Index of the typewriter's next glyph, -1 for none.
    int32_t Cursor() const { return cursor; }

    // --- fonts
    void ApplyFont();
    void SetFaceName(const char* name);
    void SelectFace(int32_t i);
    void SelectInstalledFace(const char* name);
    int32_t AddFace(const char* name);
    void BuildRunFont(platform::LogFont* out) const;
    void SelectTextFont(const platform::LogFont& font);
    void ReleaseTextFont();
    void ChangeTextFont(const platform::LogFont& font);
    // Enumerates the installed faces and reads "fonttype.txt" from the program folder.
    void ReadFontSettings();
    void SetFontSize(int32_t size) { currentSize = size; }

    // --- frame and button panel
    int32_t Init();
    void Release();
    void SetFrameStyle(int32_t style);
    int32_t CaptureBackground(DrawingSurface* stage);
    void ComposeFrame();
    void DrawWindow(DrawingSurface* target);
    void ToggleVisible(DrawingSurface* target);
    void ApplyTextColors();
    void ResetTextRect();
    void DrawButtonPanel(DrawingSurface* target, int32_t hover, int32_t keyIndex, int32_t previous,
                         uint8_t autoLight);

    // --- backlog
    void OpenBacklog();
    void DrawBacklogPage(int32_t dragging);
    void DrawBacklogControl(DrawingSurface* target, int32_t hovered);
    void ScrollBacklogBack();
    void DragBacklogScrollbar();
    void PlayBacklogVoice(int32_t rect);
    // The thumb's height and top for the count and position (count >= 3).
    static void BacklogThumb(int32_t count, int32_t position, double* height, int32_t* top);
    static int32_t BacklogDragPosition(int32_t count, int32_t y);
    int32_t CountBacklogEntries() const;

    // --- state (read by the screens and the tests)
    int32_t shownEntry = 0;
    platform::LogFont textFont;
    int32_t defaultSize = 20;
    Rect panelRect{712, 464, 800, 712};
    Rect windowRect{0, 458, 800, 600};
    Rect textRect{30, 473, 780, 590};
    DrawingSurface* surfaces[kSurfaceCount] = {};
    int32_t visible = 1;
    int32_t frameStyle = 0;
    int32_t glyphWait = 0;

    // layout state
    int32_t runStartX = 0;
    int32_t surfaceY = 0;
    int32_t lineX = 0;
    int32_t displayY = 4;
    int32_t indent = 0;
    int32_t currentSize = 20;
    int32_t bold = 0;
    uint8_t italic = 0;
    int32_t namePart = 0;
    uint32_t currentTextColour = 0xffffff;
    uint32_t currentShadowColour = 0x888888;
    uint32_t baseTextColour = 0xffffff;
    uint32_t baseShadowColour = 0x444444;
    int32_t sizeChanged = 0;
    int32_t nextGlyphKind = kGlyphKindNormal;

    String faces[kFaceTableSize];
    int32_t faceCount = 1;
    int32_t faceIndex = 0;
    platform::FontHandle measureFont = nullptr;

    uint32_t clearColour = kColourKey;
    uint32_t shadowFillColour = 0x444444;
    uint32_t textFillColour = 0xffffff;
    int32_t backlogPosition = 0;
    int32_t backlogCount = 0;

private:
    struct Entry {
        std::optional<std::string> voice, speaker, text;
    };
    void CloseRun(std::string& open);
    void AddGlyph(uint32_t code, int32_t width, int32_t destY);
    int32_t GlyphDestY() const;
    void DrawGlyph(DrawingSurface* target, const MessageGlyph& g, int32_t entry, uint8_t refill);
    void FillIfChanged(int32_t which, uint32_t colour);
    void DrawThumb(DrawingSurface* target, int32_t lit, int32_t full);
    void DrawVoiceIcon(DrawingSurface* target, int32_t row, int32_t lit);

    MessageWindowHost* host = nullptr;
    Entry history[kHistorySize];
    std::vector<MessageTextRun> runs;
    std::vector<MessageGlyph> glyphs;
    int32_t cursor = -1;
};

extern MessageWindow g_MessageWindow;
