/*
 * Holds the script compiler's user-facing texts as constants, plus the one function that converts
 * them. Messages that quote a piece of script are split into a head and a tail, with the quoted
 * text meant to go between them; a tail that starts with a closing bracket needs a head that opens
 * it. Complete sentences such as kNoEndif stand alone. Convert each part with Sjis() before
 * joining it to Shift-JIS text, since a mix of the two encodings would be unreadable.
 */
#pragma once
// The compiler's messages (UTF-8 here; Sjis() gives the Shift-JIS bytes the log and
// the boxes carry).
#include "platform/Sjis.h"

namespace compiler_texts {

// Measure lengths on the converted bytes, not on the constants: the bracket 「 takes three bytes in
// UTF-8 but two in Shift-JIS.
inline const char* Sjis(const char* utf8) { return platform::Sjis(utf8); }

inline constexpr const char kLogEnd[] = "*** スクリプトコンパイル　エラー記録 終了 ***";
inline constexpr const char kSearchHead[] = "「";
// The space after the bracket matches the one before the closing bracket in kOverflowTail, so the
// quoted text stands apart on both sides.
inline constexpr const char kOverflowHead[] = "「 ";
inline constexpr const char kOverflowTail[] =
    " 」を検索してください。　--- \"を囲み忘れている可能性があります。バッファオーバーフローのため強制終了します。 ---";
inline constexpr const char kNumberTail[] =
    "」を検索してください。　--- 数値を指定する所に、それ以外の文字が使用されている可能性があります。 ---";
inline constexpr const char kFlagTail[] = "」を検索してください。　--- フラグの指定に誤りがあります。 ---";
inline constexpr const char kStringFlagTail[] =
    "」を検索してください。　--- 文字列フラグ以外が使用されている可能性があります。 ---";
inline constexpr const char kImageHead[] = "画像ファイル「";
inline constexpr const char kImageMissingTail[] = "」は存在しません。";
inline constexpr const char kImageUnusedTail[] = "」は、スクリプト内で使用されていません。";
inline constexpr const char kJumpHead[] = "飛び先ラベル「";
inline constexpr const char kJumpTail[] = "」が発見できませんでした。";
inline constexpr const char kNoEndif[] = "「endif」が存在しないため、「if」の終了が判別できません。";
inline constexpr const char kNoEndselect[] = "「endselect」が存在しないため、「select」の終了が判別できません。";
inline constexpr const char kSelectPrintTail[] =
    "」が意味のある情報かわかりませんが、できるなら検索してみてください。　--- 選択肢(SP命令)で end を入れ忘れている可能性があります。 ---";
// Only a warning, because the text says the number of cases decides: with a stated count of 3 and
// two cases, two is the number used.
inline constexpr const char kSelectCountWarning[] =
    "WARNING : Select文で、指定された選択肢の個数と、実際のcaseの数が一致していません。「Select」を検索して調査してください。「case」の数を基準にしたので、動作には影響有りません。";
inline constexpr const char kAliasSameValueHead[] = "WARNING : 別名で同一のフラグ「";
inline constexpr const char kAliasSameValueTail[] =
    "」が、Alias命令で登録されています。通常に動作しますが、特殊な場合を除き、混乱を招くおそれがありますので、やらないほうが無難です。";
// The text tells the user that the first registration of a name wins and later ones are never
// found, so it depends on the order of the alias search.
inline constexpr const char kAliasSameNameHead[] = "WARNING : 同一のAlias名「";
inline constexpr const char kAliasSameNameTail[] =
    "」が登録されています。通常に動作しますが、先に登録した方が優先されます。同一名の２回目以降は検索されることがないので、やる意味がありません。";
inline constexpr const char kAliasLogHead[] = "*** alias できる文字列リスト ***";
inline constexpr const char kBoxCaption[] = "スクリプトメッセージ";
inline constexpr const char kBoxLabels[] =
    "登録できるラベル数に限界がきてしまいました。\r\nプログラムに変更を加える必要があると思われるので、連絡ください。";
inline constexpr const char kBoxJumps[] =
    "登録できるジャンプラベル数に限界がきてしまいました。\r\nプログラムに変更を加える必要があると思われるので、連絡ください。";
inline constexpr const char kBoxTexts[] =
    "登録できるテキスト数に限界がきてしまいました。\r\nプログラムに変更を加える必要があると思われるので、連絡ください。";
inline constexpr const char kBoxMemory[] = "メモリ確保に失敗しました";
inline constexpr const char kBoxNoCgFolder[] = "CGフォルダが存在しない";
inline constexpr const char kProgress[] = "処理済みの行：";
// Unlike the texts for the other refused commands below, this one also says that compilation ends
// here.
inline constexpr const char kHeaderFlag[] =
    "「Flag」命令は実装していません。\r\n「Alias」命令で置き換えをお願いします。　どうしても「Flag」命令が必要だとしても、「Alias」を使用してください\r\n\r\n"
    "予想でしかないですが、「Flag」命令で使用するフラグ番号を指定しない場合、スクリプトでは、バグになり得る可能性が高いと思われるからです。\r\n"
    "そのため、コンパイル処理はここで終了します。";
inline constexpr const char kHeaderFlagMul[] =
    "「FlagMul」「FMul」命令は実装していません。\r\n「FAdd」命令などで代用してください。どうしても必要ならプログラマに連絡お願いします。";
inline constexpr const char kHeaderFlagDiv[] =
    "「FlagDiv」「FDiv」命令は実装していません。\r\n「FSub」命令などで代用してください。どうしても必要ならプログラマに連絡お願いします。";
inline constexpr const char kHeaderFlagExc[] =
    "「FlagExc」「FExc」命令は実装していません。\r\n「FSub」命令などで代用してください。どうしても必要ならプログラマに連絡お願いします。";
inline constexpr const char kHeaderFlagRnd[] =
    "「FlagRnd」「FRnd」命令は実装していません。\r\nどうしても必要ならプログラマに連絡お願いします。";
inline constexpr const char kHeaderJs[] =
    "「JS??」系の命令は実装していません。\r\n通常のジャンプ命令、IF等で代用お願いします。どうしても必要ならプログラマに連絡お願いします。";
// A full-width space (U+3000), not an ASCII blank: in Shift-JIS it is the two bytes 81 40, so a
// comparison with ' ' does not match it.
inline constexpr const char kIdeographicSpace[] = "　";

// Our own messages for input the fixed-size records cannot take.
inline constexpr const char kOperatorTail[] = "」を検索してください。　--- 比較演算子に誤りがあります。 ---";
inline constexpr const char kCompareKindTail[] =
    "」を検索してください。　--- 数値と比較する所に「c」「v」のフラグは使用できません。 ---";
inline constexpr const char kTooLongTail[] = "」を検索してください。　--- 指定が長すぎます。 ---";
// The limits are spelled out in the text and must change together with the checks behind them.
// They count bytes, so a 39-byte name has room for 19 double-byte characters.
inline constexpr const char kAliasTooLongTail[] =
    "」を検索してください。　--- Alias名は39バイト、値は9バイトまでです。 ---";
inline constexpr const char kAliasTableFullTail[] = "」を検索してください。　--- Aliasは200個までしか登録できません。 ---";
inline constexpr const char kNestedSelect[] =
    "「Select」の中で「Select」が使われています。選択肢のブロックは入れ子にできません。";
inline constexpr const char kElseWithoutIf[] = "「if」のない「else」があります。";
inline constexpr const char kEndifWithoutIf[] = "「if」のない「endif」があります。";
// The 19 is part of the text too, and has to follow the nesting limit that is enforced.
inline constexpr const char kIfTooDeep[] = "「if」の入れ子が深すぎます（19段まで）。";
inline constexpr const char kProgramTooLarge[] = "プログラムの大きさが限界を超えました。";
inline constexpr const char kNoEnd[] = "「end」が存在しないため、「SelectPrint」の終了が判別できません。";

}  // namespace compiler_texts
