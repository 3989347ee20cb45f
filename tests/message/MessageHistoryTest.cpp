/*
 * Exercises the message history and what is made of it: stored fields, expanded references, the
 * save comment, rendered glyphs and replayed voices. PushMessage puts the newest message at entry
 * 0 and moves the others up, and RenderEntry and PlayVoice address entries by that index. The host
 * object supplies flags, aliases and settings and records boxes and voices, so a test prepares it
 * before the call and reads it afterwards.
 */
#include "MessageTestSupport.h"

namespace {

std::string Expand(MessageWindow& w, const char* text) {
    String out;
    w.ExpandVariables(out, text);
    return out.c_str();
}

} // namespace

// Push n ends at entry 62 - n. With 61 slots, entry 60 is push 2, and push 1 is gone. Entry 2 is
// push 60, whose number divides by 3, hence the null speaker.
TEST_F(MessageTest, PushShiftsTheHistoryAndDropsTheOldest) {
    for (int i = 1; i <= 62; ++i) {
        const std::string t = "text" + std::to_string(i);
        window->PushMessage(i % 2 ? "v" : nullptr, i % 3 ? "sp" : nullptr, t.c_str(), nullptr);
    }
    EXPECT_STREQ(window->Text(0), "text62");
    EXPECT_STREQ(window->Text(60), "text2");
    EXPECT_EQ(window->Text(61), nullptr);
    // A null speaker or voice stays null, not empty.
    EXPECT_STREQ(window->Speaker(0), "sp");
    EXPECT_EQ(window->Speaker(2), nullptr);  // push 60
    EXPECT_STREQ(window->Voice(1), "v");     // push 61
    EXPECT_EQ(window->Voice(0), nullptr);
}

TEST_F(MessageTest, NullFieldsStayNullAndTheSpeakerCopyGetsTheExpandedName) {
    std::strcpy(host.record->stringFlags[5], "Aki");
    char copy[64] = "old";
    window->PushMessage(nullptr, "@s005", "hello", copy);
    EXPECT_STREQ(copy, "Aki");
    EXPECT_STREQ(window->Speaker(0), "Aki");
    EXPECT_EQ(window->Voice(0), nullptr);
    window->PushMessage(nullptr, nullptr, "narration", nullptr);
    EXPECT_EQ(window->Speaker(0), nullptr);
    window->ReplaceCurrentMessage(nullptr, S("選択"), "chosen");
    EXPECT_EQ(window->Voice(0), nullptr);
    EXPECT_STREQ(window->Speaker(0), S("選択"));
    EXPECT_STREQ(window->Text(0), "chosen");
    window->ClearHistory();
    EXPECT_EQ(window->Text(0), nullptr);
    EXPECT_EQ(window->Text(1), nullptr);
}

// Plain references take three digits after s, f or g; a name in braces may stand for a shorter
// form such as F12. Codes like "@n" stay in the text for the layout. Bytes are read as whole
// characters, because the second byte of a pair can be 0x40, the code of "@".
TEST_F(MessageTest, ExpandVariablesCases) {
    std::strcpy(host.record->stringFlags[5], "abc");
    host.record->localFlags[12] = -3;
    host.globals[5] = 77;
    host.aliases["F12"] = "F12";
    host.aliases["hero"] = "s005";
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"x@s005y", "xabcy"},
        {"x@s006y", "xy"},  // an empty flag leaves no trace
        {"@f012", "-3"},
        {"@g005", "77"},
        {"@{F12}!", "-3!"},
        {"@{hero}", "abc"},
        {"@{g5}", "77"},  // no alias: the name itself names global 5
        {"@n@m@kw", "@n@m@kw"},
        {"\x83\x40n", "\x83\x40n"},  // the trail byte 0x40 starts no code
        {"@s999z", "z"},  // a flag outside the table expands to nothing
        {"@s0", "@s0"},   // a truncated reference passes through
        {"a\x83", "a\x83"},
        {"@", "@"},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(*window, c.in), c.out) << c.in;
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(MessageTest, AnAliasThatNamesNoFlagShowsTheBoxWritesTheLogAndIsDropped) {
    host.aliases["x"] = "hello";
    EXPECT_EQ(Expand(*window, "a@{x}b"), "ab");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].ownerMain, 0);
    EXPECT_EQ(host.boxes[0].caption, "caption");
    EXPECT_EQ(host.boxes[0].text,
              std::string(S("「")) + "x" +
                  S("」を検索してください。\r\nAlias変換エラーが発生しています。\r\n\r\nスクリプタ、プログラマへの連絡が必要です。"));
    EXPECT_EQ(host.aliasDumps, 1);
}

// The single "a" in front lets the two-byte characters end exactly at 1 + 2 * 499 = 999. The last
// case shows that the limit counts expanded bytes: 400 references would give 1200 bytes and are
// cut after 333 values.
TEST_F(MessageTest, ExpansionIsCutAt999BytesWithoutSplittingACharacter) {
    std::string in(1200, 'a');
    EXPECT_EQ(Expand(*window, in.c_str()).size(), 999u);
    std::string wide = "a";
    for (int i = 0; i < 600; ++i) wide += "\x82\xA0";
    const std::string out = Expand(*window, wide.c_str());
    EXPECT_EQ(out.size(), 999u);  // 1 + 499 pairs
    std::strcpy(host.record->stringFlags[1], "xyz");
    std::string flags;
    for (int i = 0; i < 400; ++i) flags += "@s001";
    EXPECT_EQ(Expand(*window, flags.c_str()).size(), 999u);
}

// The save comment is speaker plus text and takes texts of up to 399 bytes. At 400 the text is
// left out, the speaker stays and a box appears. That limit looks at the text alone; the joined
// string is cut separately at 601 bytes, as with 300 + 399 = 699.
TEST_F(MessageTest, SaveCommentAndTheLongTextBox) {
    const std::string t399(399, 'x'), t400(400, 'y');
    window->PushMessage(nullptr, "Sp", t399.c_str(), nullptr);
    EXPECT_EQ(std::string(host.record->comment), "Sp" + t399);
    EXPECT_TRUE(host.boxes.empty());

    window->PushMessage(nullptr, "Sp", t400.c_str(), nullptr);
    EXPECT_STREQ(host.record->comment, "Sp");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].ownerMain, 1);
    EXPECT_EQ(host.boxes[0].caption, S("ロスカ苑"));
    EXPECT_EQ(host.boxes[0].text,
              S("長すぎます。不正終了を発生させる危険があるので、セーブコメントを保存せずに無視します：") + t400);
    EXPECT_STREQ(window->Text(0), t400.c_str());  // stored and shown all the same

    window->PushMessage(nullptr, nullptr, t399.c_str(), nullptr);
    EXPECT_EQ(std::string(host.record->comment), t399);
    window->PushMessage(nullptr, nullptr, t400.c_str(), nullptr);
    EXPECT_STREQ(host.record->comment, "");
    EXPECT_EQ(host.boxes.size(), 2u);

    // The comment field keeps 601 bytes and its terminator.
    const std::string longName(300, 'n');
    window->PushMessage(nullptr, longName.c_str(), t399.c_str(), nullptr);
    EXPECT_EQ(std::strlen(host.record->comment), 601u);
    EXPECT_EQ(host.record->comment[601], 0);
}

TEST_F(MessageTest, LongBoxTextIsCutTo999Bytes) {
    const std::string t(2000, 'z');
    window->PushMessage(nullptr, nullptr, t.c_str(), nullptr);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text.size(), 999u);
}

// A refusal returns -1 and leaves the window hidden. A voice alone does not make an entry
// renderable: the second push has one, but its speaker and text are empty.
TEST_F(MessageTest, RenderEntryRefusesIndexesOutsideTheHistoryAndEmptyEntries) {
    window->PushMessage(nullptr, nullptr, "abc", nullptr);
    window->shownEntry = 0;
    window->visible = 0;
    EXPECT_EQ(window->RenderEntry(61), -1);
    EXPECT_EQ(window->RenderEntry(-1), -1);
    EXPECT_EQ(window->RenderEntry(1), -1);
    EXPECT_EQ(window->visible, 0);
    window->PushMessage("voice", "", "", nullptr);
    EXPECT_EQ(window->RenderEntry(0), -1);
    EXPECT_EQ(window->RenderEntry(1), 1);
    EXPECT_EQ(window->shownEntry, 1);
    EXPECT_EQ(window->visible, 1);
}

TEST_F(MessageTest, RenderEntryBuildsTheMarkedUpText) {
    host.systemMessage7 = "ZZ";
    window->PushMessage(nullptr, "AB", "cd", nullptr);
    ASSERT_EQ(window->RenderEntry(0), 1);
    // Name glyphs are instant and the text starts one line lower at indent 0.
    const auto& g = window->Glyphs();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].instant, 1);
    EXPECT_EQ(g[1].instant, 1);
    EXPECT_EQ(g[2].instant, 0);
    EXPECT_EQ(g[2].destX, 0);
    EXPECT_EQ(g[2].destY, 24);

    // This speaker value is not shown as a name. The system message "ZZ" takes its place on the
    // same line as the text, so the c starts at 2 * 10 = 20.
    window->ReplaceCurrentMessage(nullptr, S("選択"), "cd");
    ASSERT_EQ(window->RenderEntry(0), 1);
    ASSERT_EQ(window->Glyphs().size(), 4u);
    EXPECT_EQ(window->Glyphs()[0].instant, 0);
    EXPECT_EQ(window->Glyphs()[0].destY, 4);  // system message first, on the first line
    EXPECT_EQ(window->Glyphs()[2].destX, 20);

    // The base colours come from the settings' colour records.
    host.settings.textColour = {255, 0x11, 0x22, 0x33};
    // Colours are read while an entry is rendered, so the change needs another RenderEntry. The
    // record's first field is the opacity and stays out of the colour; red, 0x11, ends in the low
    // byte.
    ASSERT_EQ(window->RenderEntry(0), 1);
    EXPECT_EQ(window->Glyphs()[0].textColour, 0x332211u);
}

// Entry 0 has no voice and 61 lies past the last slot; both calls are ignored, which leaves v1 at
// entry 1 as the single replay.
TEST_F(MessageTest, PlayVoiceReplaysOnlyExistingVoices) {
    window->PushMessage("v1", nullptr, "a", nullptr);
    window->PushMessage(nullptr, nullptr, "b", nullptr);
    window->PlayVoice(0);
    window->PlayVoice(1);
    window->PlayVoice(61);
    EXPECT_EQ(host.voices, std::vector<std::string>{"v1"});
}
