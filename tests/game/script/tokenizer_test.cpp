/*
 * Checks the script reader against small scripts: ParseCommandTag splitting a tag into a name and
 * argument fields, LookupCommand turning names into op codes, ReadNextToken cutting a byte buffer
 * into text, tag and label tokens, and ScriptLabelIndex finding where labels end. The Tokens
 * helper replays the interpreter's read loop, so most token tests compare whole token lists
 * instead of single calls. Byte pairs written as escapes stand for double-byte characters, and
 * several cases check where such a pair is kept whole, dropped whole or cut at a field or buffer
 * limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/script/script_command_rows.h"
#include "game/script/script_label_index.h"
#include "game/script/script_tokenizer.h"

namespace {

ScriptBytes Bytes(const std::string& script) { return ScriptBytes(script.data(), script.size()); }

// Every token of the script, read the way the interpreter reads them. The
// script is copied into a buffer of its exact size so that the sanitizer
// build catches any read past its end.
std::vector<std::string> Tokens(const std::string& script) {
  std::vector<char> exact(script.begin(), script.end());
  const ScriptBytes bytes(exact.data(), exact.size());
  std::vector<std::string> tokens;
  char token[kTextTokenCapacity];
  std::uint32_t position = 0;
  while (position < bytes.size()) {
    // Each call fills token and returns the offset where the following token begins; skipped
    // comments, blanks and line ends come back as an empty token with a forward offset.
    const std::uint32_t next = ReadNextToken(bytes, position, token, sizeof token);
    // An offset that does not move forward would make this loop spin forever, so the failure is
    // recorded and the loop stops.
    EXPECT_GT(next, position) << "no progress at " << position;
    if (next <= position) break;
    // Empty tokens are left out, so the expected lists name only tags, labels and text.
    if (token[0] != '\0') tokens.emplace_back(token);
    position = next;
  }
  return tokens;
}

// One tag, plus what ParseCommandTag should leave in the name field and in the first count
// argument slots.
struct TagCase {
  const char* tag;
  const char* name;
  std::vector<std::string> args;
};

TEST(ParseCommandTag, SplitsNamesAndArguments) {
  // Spaces end the name but are dropped inside arguments, so "0 1" becomes "01" and "a >= 3"
  // becomes "a>=3". A '>' ends the tag unless '=' follows it. A trailing comma adds no argument,
  // while two commas in a row make an empty one. A name with no space keeps its commas, and an
  // unclosed tag still parses.
  const TagCase cases[] = {
      {"<A>", "A", {}},
      {"<A >", "A", {}},
      {"<A x,>", "A", {"x"}},
      {"<A x, >", "A", {"x"}},
      {"<A x,,y>", "A", {"x", "", "y"}},
      {"<SndPlay   bgm01 , 0 1 ,LOOP >", "SndPlay", {"bgm01", "01", "LOOP"}},
      {"<IF L,a >= 3>", "IF", {"L", "a>=3"}},
      {"<IF L,a>3>", "IF", {"L", "a"}},
      {"<ChrSet,0,a>", "ChrSet,0,a", {}},
      {"<>", "", {}},
      {"<Mov \x89\xf1\x91\x7a,1>", "Mov", {"\x89\xf1\x91\x7a", "1"}},
      {"<SltAdd 0,\x82\xa0\x81\x40\x82\xa2>", "SltAdd", {"0", "\x82\xa0\x81\x40\x82\xa2"}},
      {"<SltAdd 0,\"a b,c\">", "SltAdd", {"0", "\"ab", "c\""}},  // quotes are plain bytes
      {"<A x", "A", {"x"}},
      {"<A", "A", {}},
  };
  for (const TagCase& c : cases) {
    ParsedCommand command;
    // Any text opening with '<' counts as a tag and returns 1, even an empty or unclosed one.
    EXPECT_EQ(ParseCommandTag(c.tag, command), 1) << c.tag;
    EXPECT_STREQ(command.name, c.name) << c.tag;
    ASSERT_EQ(command.count, c.args.size()) << c.tag;
    for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(command.args[i], c.args[i]) << c.tag;
  }
}

// Names and arguments longer than their fields keep what fits (a double-byte
// character whole or not at all); arguments past the last slot are read over.
TEST(ParseCommandTag, OverlongNamesArgumentsAndExtraArgumentsStayInTheirFields) {
  const std::string longName(40, 'N');
  const std::string longArg(40, 'a');
  // The 'w' run fills the field up to its last two bytes. With the terminator, the pair would need
  // one byte more than the field has, so it is dropped whole.
  const std::string wideArg = std::string(kCommandArgSize - 2, 'w') + "\x82\xa0";
  std::string manyArgs = "<Mov ";
  for (int k = 0; k < 20; ++k) manyArgs += std::to_string(k) + ",";
  manyArgs += "last>";
  const std::string nameTag = "<" + longName + " x>";
  const std::string argTag = "<Mov " + longArg + ",1>";
  const std::string wideTag = "<Mov " + wideArg + ">";
  // A null name stands for the long name cut to kCommandNameSize - 1 bytes, which a literal in
  // this table could not spell.
  const TagCase cases[] = {
      {nameTag.c_str(), nullptr, {"x"}},
      {argTag.c_str(), "Mov", {longArg.substr(0, kCommandArgSize - 1), "1"}},
      {wideTag.c_str(), "Mov", {wideArg.substr(0, kCommandArgSize - 2)}},
  };
  for (const TagCase& c : cases) {
    ParsedCommand command;
    ASSERT_EQ(ParseCommandTag(c.tag, command), 1) << c.tag;
    EXPECT_EQ(std::string(command.name), c.name ? c.name : longName.substr(0, kCommandNameSize - 1));
    ASSERT_EQ(command.count, c.args.size()) << c.tag;
    for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(command.args[i], c.args[i]) << c.tag;
  }
  ParsedCommand command;
  ASSERT_EQ(ParseCommandTag(manyArgs.c_str(), command), 1);
  // The count stops at the slot limit. With "15" in the last slot, arguments 16 to 19 and "last"
  // are read over and not counted.
  EXPECT_EQ(command.count, kCommandArgSlots);
  EXPECT_STREQ(command.args[kCommandArgSlots - 1], "15");
}

TEST(ParseCommandTag, TextThatIsNotATagGivesNothing) {
  ParsedCommand command;
  // The slots are filled first so the check below can see what a failed parse leaves behind.
  ParseCommandTag("<A x,y>", command);
  // A non-tag returns 0 and clears the name and the count, but the old argument text stays in the
  // slots.
  EXPECT_EQ(ParseCommandTag("[label]", command), 0);
  EXPECT_STREQ(command.name, "");
  EXPECT_EQ(command.count, 0u);
  EXPECT_STREQ(command.args[1], "y") << "unfilled slots keep earlier text";
}

TEST(ParseCommandTag, CutsOversizedPiecesInsteadOfOverrunning) {
  ParsedCommand command;
  const std::string longName(40, 'N');
  ParseCommandTag(("<" + longName + ">").c_str(), command);
  EXPECT_EQ(std::string(command.name), std::string(31, 'N'));

  // 30 bytes then a double-byte character: the pair does not fit and is not split.
  const std::string longArg = std::string(30, 'a') + "\x82\xa0" + "zz";
  ParseCommandTag(("<A " + longArg + ",b>").c_str(), command);
  ASSERT_EQ(command.count, 2u);
  // The pair and the "zz" after it are both dropped, yet the comma still ends the argument, so "b"
  // lands in the second slot.
  EXPECT_EQ(std::string(command.args[0]), std::string(30, 'a'));
  EXPECT_STREQ(command.args[1], "b");

  std::string many = "<A ";
  for (int i = 0; i < 20; ++i) many += std::to_string(i) + ",";
  many += ">";
  ParseCommandTag(many.c_str(), command);
  EXPECT_EQ(command.count, 16u);
  EXPECT_STREQ(command.args[15], "15");
}

TEST(LookupCommand, MapsAllNamesWithoutRegardToCase) {
  // Each table name is tried as written, all lower-case and all upper-case; only ASCII letters
  // change.
  for (const ScriptCommand& entry : kCommandTable) {
    std::string lower = entry.name;
    std::string upper = entry.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(LookupCommand(entry.name), entry.code) << entry.name;
    EXPECT_EQ(LookupCommand(lower.c_str()), entry.code) << lower;
    EXPECT_EQ(LookupCommand(upper.c_str()), entry.code) << upper;
  }
  EXPECT_EQ(LookupCommand("bgset"), OP_BG_SET);
  EXPECT_EQ(LookupCommand("TW200"), OP_TW200);
  EXPECT_EQ(LookupCommand("/winfontcolor"), OP_WIN_FONT_COLOR_END);
  // Matching is on the whole name, so an empty, comma-joined or shortened name gives OP_UNKNOWN.
  EXPECT_EQ(LookupCommand(""), OP_UNKNOWN);
  EXPECT_EQ(LookupCommand("ChrSet,0,a"), OP_UNKNOWN);
  EXPECT_EQ(LookupCommand("BgSe"), OP_UNKNOWN);
}

struct TokenCase {
  const char* what;
  std::string script;
  std::vector<std::string> tokens;
};

TEST(ReadNextToken, CutsScriptsIntoTokens) {
  // Inside text, a CR tag becomes '/' and a CR LF pair is dropped so that lines join, while a lone
  // LF becomes a text token of its own. "//" opens a comment only where a token would begin, so
  // inside text it is kept, and labels inside text also stay text. A pair whose second byte is '>'
  // does not close a tag. Tokens cut off by the end of the script come back as they stand.
  const TokenCase cases[] = {
      {"CR tag inside text", "text<CR>more<KW>", {"text/more", "<KW>"}},
      {"CR tag in any case", "a<cr>b<KW>", {"a/b", "<KW>"}},
      {"CR LF joins text", "line one\r\nline two<KW>\r\n", {"line oneline two", "<KW>"}},
      {"// inside text", "a//b<KW>", {"a//b", "<KW>"}},
      {"comment line", "// note\r\n<BgSet x>\r\n", {"<BgSet x>"}},
      {"comment with lone LF", "// note\n<A>", {"<A>"}},
      {"empty comment", "//\r\n<A>", {"<A>"}},
      {"blanks and tabs", "  \t<A>\r\n[lbl]\r\n", {"<A>", "[lbl]"}},
      {"lone LF starts text", "<A>\n<B>", {"<A>", "\n", "<B>"}},
      {">= stays in the tag", "<IF L,a>=3>x<A>", {"<IF L,a>=3>", "x", "<A>"}},
      {"> closes the tag", "<IF L,a>3>", {"<IF L,a>", "3>"}},
      {"label inside text", "t[a]//c<A>[b]", {"t[a]//c", "<A>", "[b]"}},
      {"double-byte text", "\x82\xa0\x82\xa2<KW>", {"\x82\xa0\x82\xa2", "<KW>"}},
      {"double-byte pair in a tag", "<A \x83\x3e>", {"<A \x83\x3e>"}},
      {"full-width space is text", "\x81\x40<A>", {"\x81\x40", "<A>"}},
      {"single slash", "/x<A>", {"/x", "<A>"}},
      {"single slash at the end", "<A>/", {"<A>", "/"}},
      {"text at the end", "<A>abc", {"<A>", "abc"}},
      {"open tag at the end", "<A x", {"<A x"}},
      {"open CR tag in text", "a<CR", {"a/"}},
      {"open label at the end", "[lbl", {"[lbl"}},
      {"comment at the end", "<A>// note", {"<A>"}},
      {"lead byte at the end", "ab\x82", {"ab\x82"}},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.script), c.tokens) << c.what;
}

TEST(ReadNextToken, ReturnsWhereTheNextTokenStarts) {
  const std::string script = "text<CR>more<KW>[a]\r\n";
  char token[kTextTokenCapacity];
  // "text" is 0-3, "<CR>" 4-7 and "more" 8-11, so the text token, with the CR folded into it, ends
  // at 12.
  EXPECT_EQ(ReadNextToken(Bytes(script), 0, token, sizeof token), 12u) << "at the KW tag";
  EXPECT_EQ(ReadNextToken(Bytes(script), 12, token, sizeof token), 16u);
  // "<KW>" ends at 16 and "[a]" at 19. The closing CR LF then yields an empty token, and the
  // offset is the script's size, 21.
  EXPECT_EQ(ReadNextToken(Bytes(script), 16, token, sizeof token), 19u);
  EXPECT_EQ(ReadNextToken(Bytes(script), 19, token, sizeof token), script.size());
  EXPECT_STREQ(token, "");
  // A start past the end gives back the script's size, not the start.
  EXPECT_EQ(ReadNextToken(Bytes(script), 999, token, sizeof token), script.size());
}

TEST(ReadNextToken, CutsLongTokensToTheBuffer) {
  const std::string text(300, 'x');
  const std::string script = text + "<KW>";
  char token[kTokenCapacity];
  // The token keeps only kTokenCapacity - 1 bytes, but the offset is still the end of the whole
  // text, so the next read starts at the tag rather than mid-text.
  EXPECT_EQ(ReadNextToken(Bytes(script), 0, token, sizeof token), 300u);
  EXPECT_EQ(std::strlen(token), kTokenCapacity - 1);

  const std::string tag = "<A " + std::string(400, 'y') + ">rest";
  // The offset lands just past the tag's '>', 4 bytes before the end, where "rest" begins.
  EXPECT_EQ(ReadNextToken(Bytes(tag), 0, token, sizeof token), tag.size() - 4);
  EXPECT_EQ(std::strlen(token), kTokenCapacity - 1);

  // A double-byte character that would end one byte past the buffer is left
  // out whole, and so is everything after it.
  const std::string wide = "<A " + std::string(kTokenCapacity - 5, 'y') + "\x82\xa0z>rest";
  // "<A " plus kTokenCapacity - 5 bytes uses kTokenCapacity - 2. That leaves room for one byte and
  // the terminator, so the pair, 'z' and '>' are all dropped.
  EXPECT_EQ(ReadNextToken(Bytes(wide), 0, token, sizeof token), wide.size() - 4);
  EXPECT_EQ(std::string(token), wide.substr(0, kTokenCapacity - 2));
  // A tag that fits exactly is kept whole.
  const std::string exact = "<A " + std::string(kTokenCapacity - 5, 'y') + ">";
  // 3 + (kTokenCapacity - 5) + 1 = kTokenCapacity - 1 bytes, leaving exactly one byte for the
  // terminator.
  EXPECT_EQ(ReadNextToken(Bytes(exact), 0, token, sizeof token), exact.size());
  EXPECT_EQ(std::string(token), exact);
}

std::optional<std::uint32_t> FindLabel(ScriptBytes script, const char* label) {
  // A fresh index is built for each call; OneIndexAnswersEveryLookupInTurn covers reusing one
  // index.
  return ScriptLabelIndex(script).Find(label);
}

TEST(FindLabel, FindsTheFirstLabelOfThatName) {
  const std::string script = "<A>\r\n[start]\r\n<B>\r\n[Start]\r\n<C>\r\n";
  // The offset returned is just past the label's ']': "<A>" and CR LF take 0-4 and "[start]" takes
  // 5-11, so 12. The later "[Start]" is the same name once case is folded, and it is never
  // returned.
  EXPECT_EQ(FindLabel(Bytes(script), "START"), std::optional<std::uint32_t>(12));
  EXPECT_EQ(FindLabel(Bytes(script), "start"), std::optional<std::uint32_t>(12));
  EXPECT_EQ(FindLabel(Bytes(script), "missing"), std::nullopt);
  EXPECT_EQ(FindLabel(Bytes(""), "start"), std::nullopt);
}

TEST(FindLabel, OneIndexAnswersEveryLookupInTurn) {
  // A loop asks for the same label again and again, then for others.
  const std::string script = "[a]<A>\r\n[b]<B>\r\n[A]<C>\r\n";
  // "[a]" ends at 3 and "[b]" at 11. "[A]" folds to the same name as "[a]", so looking up "A" also
  // gives 3.
  const ScriptLabelIndex index(Bytes(script));
  const struct {
    const char* label;
    std::optional<std::uint32_t> position;
  } lookups[] = {{"a", 3}, {"a", 3},  {"B", 11},          {"missing", std::nullopt},
                 {"A", 3}, {"b", 11}, {"", std::nullopt}, {"bb", std::nullopt},
                 {"b", 11}};
  for (const auto& lookup : lookups) EXPECT_EQ(index.Find(lookup.label), lookup.position) << lookup.label;
}

TEST(FindLabel, IgnoresLabelsInsideTextAndCutsAt0x5D) {
  const std::string text = "t[a]<KW>\r\n[a]\r\n";
  // The "[a]" inside the text line is skipped; the line label's ']' is at 12, which gives 13.
  EXPECT_EQ(FindLabel(Bytes(text), "a"), std::optional<std::uint32_t>(13));

  // 0x81 0x5D is a double-byte character whose second byte is ']'.
  const std::string cut = "[x\x81\x5dy]<A>";
  // The 0x5D byte closes the label, leaving 'x' and the lead byte as its name and 4 as its end, so
  // the full four-byte name is never stored.
  EXPECT_EQ(FindLabel(Bytes(cut), "x\x81"), std::optional<std::uint32_t>(4));
  EXPECT_EQ(FindLabel(Bytes(cut), "x\x81\x5dy"), std::nullopt);

  // Case folds ASCII only: a double-byte character's second byte stays as it is.
  const std::string wide =
      "[\x82\x61"
      "b]";
  // The label's ']' sits at 4, so the label ends at 5.
  EXPECT_EQ(FindLabel(Bytes(wide),
                      "\x82\x61"
                      "B"),
            std::optional<std::uint32_t>(5));
  EXPECT_EQ(FindLabel(Bytes(wide),
                      "\x82\x41"
                      "b"),
            std::nullopt);
}

TEST(FindLabel, StopsAtTheEndOfAnUnterminatedScript) {
  // The first script ends on a lone '/' that could open a comment. The second is a comment running
  // to the end with no line break, so its 'a' is never a label.
  std::vector<char> exact = {'[', 'a', ']', 'x', 'y', '/'};
  EXPECT_EQ(FindLabel(ScriptBytes(exact.data(), exact.size()), "b"), std::nullopt);
  exact = {'/', '/', 'a'};
  EXPECT_EQ(FindLabel(ScriptBytes(exact.data(), exact.size()), "a"), std::nullopt);
}

}  // namespace
