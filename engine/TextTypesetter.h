#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/EngineError.h"
#include "engine/Font.h"
#include "engine/String.h"
#include "engine/TextStyle.h"

class Presenter;
class DrawingSurface;

// Lays out Shift-JIS text with inline "@" commands onto a DIB drawing surface of its own,
// run by run, with hanging punctuation, whole-word wrap and 100 text variables. The
// surface is cleared to a key colour so owners can copy only the text with a keyed blit.
class TextTypesetter {
public:
    static constexpr uint32_t kFlagHanging = 0x001;
    static constexpr uint32_t kFlagWordWrap = 0x100;
    static constexpr int32_t kVariableCount = 100;
    // Bounds on what substitution may make of one text (values can refer to values).
    static constexpr int32_t kMaxExpandedLength = 1 << 16;

    TextTypesetter();

    virtual EngineError SetText(const char* text);
    virtual void BuildLine();
    virtual EngineError ExecCommand();
    virtual int32_t ReadNumber(int32_t count);
    virtual uint32_t ReadColour();
    virtual void EmptyHook() {}
    virtual int32_t WordOverflows();
    virtual void Rewind();
    virtual void BeginLine();
    virtual void NewLine();
    virtual void AfterTypeset() {}
    virtual EngineError DrawLine(const char* text);
    virtual ~TextTypesetter();
    virtual EngineError Attach(Presenter* presenter, int32_t width, int32_t height);
    virtual void Release();
    virtual void SetFlags(uint32_t flags);
    virtual DrawingSurface* GetSurface();
    virtual EngineError GetDefaultStyle(TextStyle* style);
    virtual void ResetStyle();
    virtual EngineError SetStyle(const TextStyle* style);
    virtual void SetDefaultKinsoku();
    virtual EngineError SetKinsoku(const char* characters);
    virtual EngineError ClearAndPrint(const char* text);
    virtual EngineError Clear();
    virtual EngineError Print(const char* text);
    virtual EngineError Typeset(const char* text);
    virtual EngineError StartTyping(const char* text);
    virtual EngineError AppendText(const char* text);
    virtual EngineError TypeNextChar();
    virtual int32_t IsFinished();

    TextTypesetter(const TextTypesetter&) = delete;
    TextTypesetter& operator=(const TextTypesetter&) = delete;

    // State the layout works on, for owners and tests.
    uint32_t GetFlags() const { return m_flags; }
    const TextStyle& GetBaseStyle() const { return m_baseStyle; }
    const TextStyle& GetWorkingStyle() const { return m_style; }
    const String& GetText() const { return m_text; }
    const std::string& GetKinsoku() const { return m_kinsoku; }
    int32_t GetReadPosition() const { return m_readPos; }
    bool IsNewLinePending() const { return m_pendingNewLine; }
    int32_t GetExtraGap() const { return m_extraGap; }
    // The value of variable n, or null when it has none.
    const std::string* GetVariable(int32_t n) const;

protected:
    // The byte at i of the text, 0 at and past its end.
    uint8_t At(int32_t i) const;
    void Skip(int32_t n);
    int32_t CharWidth() const { return m_style.font.font.width; }
    int32_t CharHeight() const { return m_style.font.font.height; }
    int32_t SurfaceWidth() const;
    int32_t Limit() const;
    bool IsKinsoku(uint8_t lead, uint8_t trail) const;
    void AppendExpanded(std::string& out, const char* text, size_t length, bool* active, int32_t depth) const;

    uint32_t m_flags = kFlagHanging | kFlagWordWrap;
    std::string m_kinsoku;
    int32_t m_wordEnd = 0;
    int32_t m_readPos = 0;
    int32_t m_typingLineStart = 0;
    int32_t m_typingPos = 0;
    String m_text;
    String m_line;
    bool m_finished = false;
    bool m_pendingNewLine = false;
    int32_t m_extraGap = 0;
    TextStyle m_baseStyle;
    TextStyle m_style;
    std::optional<std::string> m_variables[kVariableCount];
    Presenter* m_presenter = nullptr;
    DrawingSurface* m_surface = nullptr;
    Font m_font;
};
