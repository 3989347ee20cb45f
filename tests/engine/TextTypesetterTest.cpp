#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "SurfaceTestSupport.h"
#include "engine/DrawingSurface.h"
#include "engine/TextTypesetter.h"
#include "platform/Sjis.h"
#include "platform/Text.h"

namespace {

using platform::Sjis;

struct LaidRun {
    std::string text;
    int32_t x;
    int32_t y;  // where the run is drawn: the top of its cell
    bool operator==(const LaidRun&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LaidRun& r) { return os << "{\"" << r.text << "\", " << r.x << ", " << r.y << "}"; }

// The virtual line drawing, recorded: no surface, only runs, pens and styles.
class LayoutRecorder : public TextTypesetter {
public:
    explicit LayoutRecorder(int16_t rightMargin = 200) {
        TextStyle s;
        GetDefaultStyle(&s);
        s.rightMargin = rightMargin;
        SetStyle(&s);
    }
    EngineError DrawLine(const char* text) override {
        runs.push_back({text, m_style.penX, m_style.penY - CharHeight()});
        styles.push_back(m_style);
        return TextTypesetter::DrawLine(text);
    }
    std::vector<LaidRun> Layout(const char* text) {
        runs.clear();
        styles.clear();
        EXPECT_EQ(Print(text), 0);
        return runs;
    }
    // The runs that carry characters.
    std::vector<LaidRun> Placed(const char* text) {
        std::vector<LaidRun> out;
        for (const LaidRun& r : Layout(text))
            if (!r.text.empty()) out.push_back(r);
        return out;
    }
    using TextTypesetter::m_readPos;
    std::vector<LaidRun> runs;
    std::vector<TextStyle> styles;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(TextTypesetterLayout, LineLimitAndHangingPunctuation) {
    LayoutRecorder t;
    // 200 wide, hanging on: characters fit while they end before 184.
    const std::string plus22 = Repeat("+", 22);
    EXPECT_EQ(t.Placed((plus22 + "+").c_str()), (std::vector<LaidRun>{{plus22, 0, 0}, {"+", 0, 24}}));
    const std::string maru = Sjis("。"), a = Sjis("あ");
    EXPECT_EQ(t.Placed((plus22 + maru + "+").c_str()), (std::vector<LaidRun>{{plus22 + maru, 0, 0}, {"+", 0, 24}}));
    EXPECT_EQ(t.Placed((plus22 + a).c_str()), (std::vector<LaidRun>{{plus22, 0, 0}, {a, 0, 24}}));
    // Without hanging the limit is the margin itself and nothing hangs.
    t.SetFlags(TextTypesetter::kFlagWordWrap);
    const std::string plus24 = Repeat("+", 24);
    EXPECT_EQ(t.Placed((plus24 + maru).c_str()), (std::vector<LaidRun>{{plus24, 0, 0}, {maru, 0, 24}}));
    // A list of its own replaces the default.
    t.SetFlags(TextTypesetter::kFlagHanging);
    ASSERT_EQ(t.SetKinsoku(a.c_str()), 0);
    EXPECT_EQ(t.Placed((plus22 + a).c_str()), (std::vector<LaidRun>{{plus22 + a, 0, 0}}));
}

TEST(TextTypesetterLayout, RunsSplitAtCommandsAndKeepTheLine) {
    LayoutRecorder t;
    EXPECT_EQ(t.Placed("AB@C0000FFCD"), (std::vector<LaidRun>{{"AB", 0, 0}, {"CD", 16, 0}}));
    ASSERT_EQ(t.styles.size(), 2u);
    EXPECT_EQ(t.styles[0].font.textColour, 0xFFFFFFu);
    EXPECT_EQ(t.styles[1].font.textColour, 0xFF0000u);
    // Line steps: height 20 + gap 4, plus the extra gap of "@NA" and "@NH".
    EXPECT_EQ(t.Placed("a@Nb"), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 0, 24}}));
    EXPECT_EQ(t.Placed("a@NA010b"), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 0, 34}}));
    EXPECT_EQ(t.Placed("a@NHb@N1"), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 0, 32}, {"1", 0, 56}}));
    EXPECT_EQ(t.Placed("a@LH030@LD010@Nb@N1"), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 0, 40}, {"1", 0, 80}}));
    // Letters after "@N" in either case belong to the command: "@nc" is "@NC".
    EXPECT_EQ(t.Placed("a@nc"), (std::vector<LaidRun>{{"a", 0, 0}}));
    // The centring commands only break the line.
    for (const char* text : {"a@NCb", "a@NMb", "a@NRb"})
        EXPECT_EQ(t.Placed(text), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 0, 24}})) << text;
    // Pen moves, margins and "@LC".
    EXPECT_EQ(t.Placed("@PR005a@PD010b@LC010c"), (std::vector<LaidRun>{{"a", 5, 0}, {"b", 13, 10}, {"c", 80, 10}}));
    // A margin that leaves no room still places one character per line.
    EXPECT_EQ(t.Placed("@ML020a@Nb@MR040cccc"), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 20, 24}, {"c", 20, 48}, {"c", 20, 72}, {"c", 20, 96}, {"c", 20, 120}}));
}

TEST(TextTypesetterLayout, WordWrapUsesWidthPlusOne) {
    // "ab " then a 4-letter word: at width 8 it would end at 56 = limit, but the test
    // counts (3 + 4) x 9 = 63 >= 56, so the word wraps.
    LayoutRecorder t(72);
    EXPECT_EQ(t.Placed("ab word"), (std::vector<LaidRun>{{"ab ", 0, 0}, {"word", 0, 24}}));
    // Right margin 80 (limit 64): 63 < 64, the word stays.
    LayoutRecorder wide(80);
    EXPECT_EQ(wide.Placed("ab word"), (std::vector<LaidRun>{{"ab word", 0, 0}}));
    // Apostrophes and hyphens belong to the word.
    EXPECT_EQ(t.Placed("ab w-'d"), (std::vector<LaidRun>{{"ab ", 0, 0}, {"w-'d", 0, 24}}));
    // Off: the word is cut where the line ends.
    t.SetFlags(TextTypesetter::kFlagHanging);
    EXPECT_EQ(t.Placed("ab word"), (std::vector<LaidRun>{{"ab wor", 0, 0}, {"d", 0, 24}}));
}

// Placing a character that does not fit is only for a line that a new line would not
// widen: after a pen move the text wraps, whole words included.
TEST(TextTypesetterLayout, PenMovesPastTheLimitWrapInsteadOfPlacingAnyway) {
    struct Case {
        uint32_t flags;
        std::string text;
        std::vector<LaidRun> placed;
    } cases[] = {
        {257, "@LC030abc", {{"abc", 0, 24}}},
        {257, "@PR180word", {{"word", 0, 24}}},
        {TextTypesetter::kFlagHanging, "@PR180word", {{"word", 0, 24}}},
        {257, "@PR180+", {{"+", 0, 24}}},
        {257, "ab@PR170cd", {{"ab", 0, 0}, {"cd", 0, 24}}},
        {257, "@PR100" + Repeat("x", 40), {{Repeat("x", 22), 0, 24}, {Repeat("x", 18), 0, 48}}},
    };
    for (const Case& c : cases) {
        LayoutRecorder t;
        t.SetFlags(c.flags);
        EXPECT_EQ(t.Placed(c.text.c_str()), c.placed) << c.text << " flags " << c.flags;
    }
}

TEST(TextTypesetterLayout, AlwaysProgressesOnLinesTooNarrow) {
    // An over-long word is broken at the limit rather than asking for new lines forever.
    LayoutRecorder t;
    const std::string word = Repeat("x", 40);
    EXPECT_EQ(t.Placed(word.c_str()), (std::vector<LaidRun>{{Repeat("x", 22), 0, 0}, {Repeat("x", 18), 0, 24}}));
    // A surface narrower than one character: one per line.
    LayoutRecorder narrow(4);
    EXPECT_EQ(narrow.Placed(Sjis("ab漢")), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 0, 24}, {Sjis("漢"), 0, 48}}));
    // A style taken before any surface has a right margin of 0.
    TextTypesetter bare;
    TextStyle s;
    ASSERT_EQ(bare.GetDefaultStyle(&s), 0);
    EXPECT_EQ(s.rightMargin, 0);
    EXPECT_EQ(bare.Print("hello world"), 0);
    EXPECT_EQ(bare.GetReadPosition(), 11);
}

TEST(TextTypesetterCommands, SizesConsumed) {
    struct Case {
        const char* command;
        int32_t size;
    };
    const Case cases[] = {
        {"@AB", 3},      {"@ABE", 4},    {"@AI", 3},     {"@AIE", 4},     {"@AS", 3},      {"@ASE", 4},
        {"@AU", 3},      {"@aue", 4},    {"@AE", 3},     {"@C123456", 8}, {"@CS123456", 9}, {"@LC001", 6},
        {"@LD001", 6},   {"@LH001", 6},  {"@ME", 3},     {"@ML001", 6},   {"@MR001", 6},   {"@N", 2},
        {"@NA001", 6},   {"@NH", 3},     {"@NC", 3},     {"@nm", 3},      {"@NR", 3},      {"@PD001", 6},
        {"@PU001", 6},   {"@PR001", 6},  {"@PL001", 6},  {"@PX", 3},      {"@R", 2},       {"@S020", 5},
        {"@SH020", 6},   {"@SW020", 6},  {"@ZE", 3},     {"@Z12", 4},     {"@Zab", 4},     {"@Q", 1},
        {"@AX", 1},      {"@LX", 1},     {"@MX", 1},     {"@Nx", 2},      {"@@", 1},       {"@ZS01ab@ZE", 10},
        {"@zs01ab@ze", 10},
    };
    for (const Case& c : cases) {
        LayoutRecorder t;
        const std::string text = std::string(c.command) + "X";
        t.Rewind();
        t.SetText(text.c_str());
        ASSERT_EQ(t.ExecCommand(), 0) << c.command;
        EXPECT_EQ(t.GetReadPosition(), c.size) << c.command;
    }
    // Truncated at the end of the text: missing digits are 0, the position stops at the end.
    const Case truncated[] = {{"@C12", 4}, {"@CS", 3}, {"@P", 2}, {"@S", 2}, {"@SH1", 4}, {"@Z1", 3}, {"@ZS01ab", 7}, {"@AB", 3}, {"@", 1}};
    for (const Case& c : truncated) {
        LayoutRecorder t;
        t.Rewind();
        t.SetText(c.command);
        ASSERT_EQ(t.ExecCommand(), 0) << c.command;
        EXPECT_EQ(t.GetReadPosition(), c.size) << c.command;
    }
    LayoutRecorder t;
    t.SetText("x@");
    t.Rewind();
    EXPECT_EQ(t.ExecCommand(), kEngineErrorNotSupported);
}

TEST(TextTypesetterCommands, EffectsOnTheWorkingStyle) {
    LayoutRecorder t;
    auto after = [&t](const char* text) {
        t.Layout((std::string(text) + "X").c_str());
        EXPECT_FALSE(t.styles.empty()) << text;
        return t.styles.empty() ? TextStyle{} : t.styles.back();
    };
    EXPECT_EQ(after("@CFF0000").font.textColour, 0x0000FFu);
    EXPECT_EQ(after("@C00ff80").font.textColour, 0x80FF00u);
    EXPECT_EQ(after("@CzzFF00").font.textColour, 0x00FF00u);
    EXPECT_EQ(after("@CS123456").font.shadowColour, 0x563412u);
    EXPECT_EQ(after("@S020").font.font.height, 20);
    EXPECT_EQ(after("@S020").font.font.width, 10);
    EXPECT_EQ(after("@SW012").font.font.width, 12);
    EXPECT_EQ(after("@SW012").font.font.height, 16);
    EXPECT_EQ(after("@SH030").font.font.height, 30);
    const TextStyle on = after("@AB@AI@AS@AU");
    EXPECT_EQ(on.font.font.italic, 1);
    EXPECT_EQ(on.font.shadow, 1);
    EXPECT_EQ(on.font.font.underline, 1);
    const TextStyle off = after("@AI@AS@AU@AE");
    EXPECT_EQ(off.font.doubleDraw, 0);
    EXPECT_EQ(off.font.font.italic + off.font.shadow + off.font.font.underline, 0);
    // "E" after the attribute always turns it off, and the rest is text.
    t.Layout("@ABEnd");
    EXPECT_EQ(t.runs.back().text, "nd");
    EXPECT_EQ(t.styles.back().font.doubleDraw, 0);
    // "@R" and every rewind undo attributes, colours and sizes; "@R" keeps the pen.
    t.Layout("@AI@C0000FF@S030ab@Rcd");
    EXPECT_EQ(t.styles[0].font.font.italic, 1);
    EXPECT_EQ(t.styles[0].font.font.height, 30);
    EXPECT_EQ(t.styles[1].font.font.italic, 0);
    EXPECT_EQ(t.styles[1].font.textColour, 0xFFFFFFu);
    // Two 15-wide characters before; the first line, 30 high, was drawn 14 pixels higher.
    EXPECT_EQ(t.runs[0], (LaidRun{"ab", 0, -14}));
    EXPECT_EQ(t.runs[1], (LaidRun{"cd", 30, 0}));
    t.Layout("ab");
    EXPECT_EQ(t.styles[0].font.font.italic, 0);
    // Invisible and visible unknown commands.
    EXPECT_EQ(t.Placed("@Q@PXa"), (std::vector<LaidRun>{{"Q", 0, 0}, {"a", 8, 0}}));
    EXPECT_EQ(t.Placed("@MXa"), (std::vector<LaidRun>{{"MXa", 0, 0}}));
    EXPECT_EQ(t.Placed("a@ME@MR300b"), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 8, 0}}));
    EXPECT_EQ(t.GetWorkingStyle().rightMargin, 300);
}

TEST(TextTypesetterVariables, DefineInOneTextUseInALaterOne) {
    LayoutRecorder t;
    EXPECT_EQ(t.Placed("a@ZS01word@ZEb@z01"), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 8, 0}}));
    ASSERT_NE(t.GetVariable(1), nullptr);
    EXPECT_EQ(*t.GetVariable(1), "word");
    EXPECT_EQ(t.Placed("[@z01]"), (std::vector<LaidRun>{{"[word]", 0, 0}}));
    EXPECT_EQ(t.Placed("[@Z01]"), (std::vector<LaidRun>{{"[word]", 0, 0}}));
    // No value: the reference shows nothing.
    EXPECT_EQ(t.Placed("[@z02]"), (std::vector<LaidRun>{{"[", 0, 0}, {"]", 8, 0}}));
    // Every reference is expanded, the second of two alike too.
    t.SetText("@z01@z01");
    EXPECT_STREQ(t.GetText().c_str(), "wordword");
    // A double-byte character whose trail byte is "@" does not start a reference.
    const std::string wide = std::string("\x81\x40") + "z01";
    t.SetText(wide.c_str());
    EXPECT_EQ(std::string(t.GetText().c_str()), wide);
    // A definition up to the end of the text; a new value replaces the old.
    t.Layout("@ZS01tail");
    EXPECT_EQ(*t.GetVariable(1), "tail");
    t.Release();
    EXPECT_EQ(t.GetVariable(1), nullptr);
}

TEST(TextTypesetterVariables, SubstitutionAlwaysEnds) {
    LayoutRecorder t;
    // Two references without values.
    EXPECT_EQ(t.Placed("a@z01b@z02c"), (std::vector<LaidRun>{{"a", 0, 0}, {"b", 8, 0}, {"c", 16, 0}}));
    // Values that refer to each other and to themselves.
    t.Layout("@ZS01x@z02@ZE@ZS02y@z01@ZE@ZS03@z03@ZE");
    t.SetText("@z01|@z03");
    EXPECT_STREQ(t.GetText().c_str(), "xy@z01|@z03");
    EXPECT_EQ(t.Placed("@z01|@z03"), (std::vector<LaidRun>{{"xy", 0, 0}, {"|", 16, 0}}));
    // Values that double at every level stop growing at the bound.
    std::string defs;
    for (int i = 10; i < 40; ++i) defs += "@ZS" + std::to_string(i) + "@z" + std::to_string(i + 1) + "@z" + std::to_string(i + 1) + "@ZE";
    defs += "@ZS40ab@ZE";
    t.Layout(defs.c_str());
    t.SetText("@z10");
    // The bound may be passed by the unexpanded rest of the values being expanded.
    EXPECT_LE(t.GetText().GetLength(), TextTypesetter::kMaxExpandedLength + 4096);
    EXPECT_GT(t.GetText().GetLength(), 1000);
}

TEST(TextTypesetterSetUp, ErrorsAndKinsokuLists) {
    TextTypesetter t;
    EXPECT_EQ(t.GetFlags(), 257u);
    EXPECT_EQ(t.GetKinsoku(), "\x81\x41\x81\x42\x81\x49\x81\x48\x81\x6A\x81\x76");
    EXPECT_EQ(t.Clear(), kEngineErrorNoSurface);
    EXPECT_EQ(t.ClearAndPrint("a"), kEngineErrorNoSurface);
    EXPECT_EQ(t.SetKinsoku(nullptr), kEngineErrorNullPointer);
    for (const char* bad : {"", "\x81", "ab", "\x81\x41\x41\x81", "\x81\x41\x82"})
        EXPECT_EQ(t.SetKinsoku(bad), kEngineErrorArgument) << bad;
    EXPECT_EQ(t.GetKinsoku().size(), 12u);
    EXPECT_EQ(t.SetKinsoku("\x81\x41\x82\xA0"), 0);
    EXPECT_EQ(t.GetKinsoku(), "\x81\x41\x82\xA0");
    t.SetDefaultKinsoku();
    EXPECT_EQ(t.GetKinsoku().size(), 12u);
    TextStyle s;
    t.GetDefaultStyle(&s);
    EXPECT_EQ(s.size, 96);
    EXPECT_EQ(s.keyColour, 0xFF00FFu);
    EXPECT_EQ(s.lineHeight, 20);
    EXPECT_EQ(s.lineGap, 4);
    s.size = 95;
    EXPECT_EQ(t.SetStyle(&s), kEngineErrorRecordSize);
    EXPECT_EQ(t.SetStyle(nullptr), kEngineErrorNullPointer);
    EXPECT_EQ(t.GetDefaultStyle(nullptr), kEngineErrorNullPointer);
    EXPECT_EQ(t.Print(nullptr), kEngineErrorNullPointer);
    EXPECT_EQ(t.TypeNextChar(), kEngineErrorNotReady);
    EXPECT_EQ(t.Attach(nullptr, 10, 10), kEngineErrorNullPointer);
}

TEST(TextTypesetterSetUp, TypesetWithoutRewindNeverReadsPastANewShorterText) {
    LayoutRecorder t;
    t.Layout("ABCDEFGH");
    t.runs.clear();
    EXPECT_EQ(t.Typeset("AB"), 0);
    EXPECT_TRUE(t.runs.empty());
    EXPECT_EQ(t.GetReadPosition(), 2);
    // A lone lead byte at the end is one byte.
    EXPECT_EQ(t.Placed("a\x82"), (std::vector<LaidRun>{{"a\x82", 0, 0}}));
}

// --- Drawing onto surfaces -------------------------------------------------------------

class TextTypesetterSurface : public HeadlessWindowTest {
protected:
    void TearDown() override {
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
        HeadlessWindowTest::TearDown();
    }
    static std::vector<uint32_t> Pixels(DrawingSurface* s) {
        std::vector<uint32_t> out;
        auto* p = static_cast<uint8_t*>(s->LockPixels());
        for (int32_t y = 0; y < s->GetHeight(); ++y)
            for (int32_t x = 0; x < s->GetWidth(); ++x)
                out.push_back(s->GetFormat() == kPixelFormatRgb555
                                  ? reinterpret_cast<uint16_t*>(p)[y * s->GetPitch() + x]
                                  : reinterpret_cast<uint32_t*>(p)[y * s->GetPitch() + x]);
        s->UnlockPixels();
        return out;
    }
    // Prints Japanese text with a shadow onto a 32- and a 16-bit surface and key-blits it
    // onto a picture: only key, text and shadow on the text surface, and the picture
    // shows wherever no glyph was drawn.
    void CheckKeyedPrint() {
        Presenter16 p16;
        Presenter32 p32;
        PresenterDesc desc = Desc();
        ASSERT_EQ(p16.Init(&desc), 0);
        ASSERT_EQ(p32.Init(&desc), 0);
        for (Presenter* p : {static_cast<Presenter*>(&p16), static_cast<Presenter*>(&p32)}) {
            const bool sixteen = p == &p16;
            SCOPED_TRACE(sixteen ? "16-bit" : "32-bit");
            TextTypesetter t;
            ASSERT_EQ(t.Attach(p, 300, 60), 0);
            TextStyle s;
            t.GetDefaultStyle(&s);
            EXPECT_EQ(s.rightMargin, 300);
            s.font.shadow = 1;
            s.font.textColour = 0x00FFFF;
            s.font.shadowColour = 0x400000;
            ASSERT_EQ(t.SetStyle(&s), 0);
            ASSERT_EQ(t.ClearAndPrint(Sjis("漢字とかなの文、ABC@NA002二行目です。")), 0);
            DrawingSurface* text = t.GetSurface();
            const uint32_t key = sixteen ? 0x7C1F : 0xFF00FF;
            const uint32_t ink = sixteen ? 0x7FE0 : 0xFFFF00;
            const uint32_t shadow = sixteen ? 0x0008 : 0x000040;
            const std::vector<uint32_t> printed = Pixels(text);
            std::set<uint32_t> seen(printed.begin(), printed.end());
            EXPECT_EQ(seen, (std::set<uint32_t>{key, ink, shadow}));

            DrawingSurface* picture = p->CreateDrawingSurface(kSurfaceKindMemory);
            ASSERT_EQ(picture->Create(300, 60), 0);
            ASSERT_EQ(picture->FillRect(0x102030, nullptr), 0);
            ASSERT_EQ(picture->BlitKeyed(0, 0, text, nullptr, 0xFF00FF), 0);
            const uint32_t background = sixteen ? ((0x30u >> 3) << 10) | ((0x20u >> 3) << 5) | (0x10u >> 3) : 0x302010;
            const std::vector<uint32_t> shown = Pixels(picture);
            for (size_t i = 0; i < shown.size(); ++i)
                ASSERT_EQ(shown[i], printed[i] == key ? background : printed[i]) << i;
            p->ReleaseSurface(picture);
            t.Release();
            EXPECT_EQ(t.GetSurface(), nullptr);
        }
    }
};

TEST_F(TextTypesetterSurface, KeyedPrintWithTheTestFont) {
    platform::UseTextBackend(platform::TextBackendKind::Test);
    CheckKeyedPrint();
}

TEST_F(TextTypesetterSurface, KeyedPrintWithTheInstalledJapaneseFont) {
    platform::UseTextBackend(platform::TextBackendKind::FreeType);
    platform::LogFont lf;
    lf.height = 16;
    lf.charSet = platform::kShiftJisCharset;
    platform::FontHandle f = platform::CreateFontIndirect(lf);
    platform::GlyphMetrics gm;
    const bool japanese = platform::GetGlyphOutlineGray8(f, 0x8ABF, &gm, nullptr, 0) > 0;
    platform::DeleteFont(f);
    if (!japanese) GTEST_SKIP() << "no Japanese font installed";
    CheckKeyedPrint();
}

TEST_F(TextTypesetterSurface, AttachRulesAndTypingMatchesPrint) {
    platform::UseTextBackend(platform::TextBackendKind::Test);
    Presenter32 p;
    PresenterDesc desc = Desc();
    ASSERT_EQ(p.Init(&desc), 0);
    TextTypesetter t;
    EXPECT_EQ(t.Attach(&p, 0, 10), kEngineErrorArgument);
    ASSERT_EQ(t.Attach(&p, 120, 40), 0);
    const int32_t count = p.GetSurfaceCount();
    ASSERT_EQ(t.Attach(&p, 160, 50), 0);  // the first surface goes back
    EXPECT_EQ(p.GetSurfaceCount(), count);
    EXPECT_EQ(t.GetSurface()->GetWidth(), 160);
    // A surface that cannot be made is given back: nothing is left to draw on.
    TextTypesetter failed;
    EXPECT_NE(failed.Attach(&p, 20000, 10), 0);
    EXPECT_EQ(failed.GetSurface(), nullptr);
    EXPECT_EQ(failed.Clear(), kEngineErrorNoSurface);
    EXPECT_EQ(p.GetSurfaceCount(), count);

    const char* text = Sjis("かな mixed 文字と、句読点。折り返しの行です");
    ASSERT_EQ(t.ClearAndPrint(text), 0);
    const std::vector<uint32_t> printed = Pixels(t.GetSurface());
    ASSERT_EQ(t.Clear(), 0);
    ASSERT_EQ(t.StartTyping(text), 0);
    int calls = 0;
    while (!t.IsFinished() && calls < 1000) {
        ASSERT_EQ(t.TypeNextChar(), 0);
        ++calls;
    }
    EXPECT_EQ(Pixels(t.GetSurface()), printed);
    EXPECT_GT(calls, 20);
    // More text continues where typing stopped.
    EXPECT_EQ(t.AppendText("!"), 0);
    EXPECT_EQ(t.IsFinished(), 0);
    EXPECT_EQ(t.TypeNextChar(), 0);
    EXPECT_EQ(t.TypeNextChar(), 0);
    EXPECT_EQ(t.IsFinished(), 1);
}

} // namespace
