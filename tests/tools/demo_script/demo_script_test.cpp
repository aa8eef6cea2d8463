// The demo game's script converter: the real scripts come out as code page 932
// with CR LF line ends, and each script the engine would misread, or whose
// text shows a player a file's name, is refused with a message that says why.
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/script/script_command_rows.h"
#include "game/script/script_tokenizer.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

// The source root, two levels above the test data folder; the converter, the story's scripts and
// its names list are all found under it.
const std::string kSourceDir = std::string(NOVEL_TEST_DATA_DIR) + "/../..";
const std::string kConverter = kSourceDir + "/tools/demo_script/demo_script.py";

// The whole story, converted in one run, so that a jump from one script names another script that
// is also being converted.
const char* const kStoryScripts[] = {
    "main.txt",    "sub.txt",     "EVY020.txt", "EVY022.txt",  "EVY026.txt",  "EDB002.txt", "EDY.txt",
    "EVR019.txt",  "EVR020.txt",  "EVR025.txt", "EDB003.txt",  "EDR.txt",     "EVM021.txt", "EVM022.txt",
    "EVM024.txt",  "EDB004.txt",  "EDM.txt",    "EVSS011.txt", "EVSS012.txt", "EDB005.txt", "EDSS.txt",
    "EVSH009.txt", "EVSH012.txt", "EDB006.txt", "EDSH.txt",    "EDB001.txt",
};

// status is what std::system returns, which the tests only compare with 0; messages is everything
// the converter wrote to standard error.
struct Conversion {
  int status;
  std::string messages;
};

// Runs the converter over scripts into folder "out" of dir.
Conversion Convert(const ScopedTempDir& dir, const std::string& names, const std::vector<std::string>& scripts) {
  // Each path is put in single quotes so that spaces in it survive the shell.
  std::string command = "python3 '" + kConverter + "' --names '" + names + "' --out '" + dir.HostPath("out") + "'";
  for (const std::string& script : scripts) command += " '" + script + "'";
  // Only standard error is kept; a run that wrote nothing there leaves no file, which ReadFile
  // turns into "".
  command += " 2>'" + dir.HostPath("messages") + "'";
  const int status = std::system(command.c_str());
  return {status, dir.ReadFile("messages").value_or("")};
}

// Converts the story's scripts into dir's folder "out".
Conversion ConvertStory(const ScopedTempDir& dir) {
  std::vector<std::string> scripts;
  // The scripts are checked against the names list that the demo's data ships with.
  for (const char* name : kStoryScripts) scripts.push_back(kSourceDir + "/demo/scripts/" + name);
  return Convert(dir, kSourceDir + "/demo/names.txt", scripts);
}

TEST(DemoScript, TheStoryScriptsConvertToCodePage932WithCrLf) {
  ScopedTempDir dir("demo_script");
  const Conversion run = ConvertStory(dir);
  // The run must succeed and print nothing at all, so a warning fails it too.
  ASSERT_EQ(run.status, 0) << run.messages;
  EXPECT_EQ(run.messages, "");
  for (const char* name : kStoryScripts) {
    const std::string script = dir.ReadFile(std::string("out/") + name).value_or("");
    // A script missing from "out" reads as "" and fails here.
    ASSERT_FALSE(script.empty()) << name;
    // Every LF must come right after a CR, and an LF at byte 0 fails: in "a\r\nb\n" the second LF,
    // at byte 4, follows 'b' and fails.
    for (std::size_t at = script.find('\n'); at != std::string::npos; at = script.find('\n', at + 1))
      ASSERT_TRUE(at > 0 && script[at - 1] == '\r') << name << " has a lone LF at byte " << at;
  }
  // "回想" in code page 932, as every recollection script sets it.
  EXPECT_NE(dir.ReadFile("out/EDY.txt")->find("<Mov \x89\xf1\x91\x7a,1>"), std::string::npos);
  // The guide's name plate "【トバル】".
  EXPECT_NE(dir.ReadFile("out/main.txt")->find("\x81\x79\x83\x67\x83\x6f\x83\x8b\x81\x7a"), std::string::npos);
}

// The engine's own reader finds only known commands in the converted story,
// and one play-through of main.txt and sub.txt uses every command there is.
TEST(DemoScript, TheEngineReadsTheStoryAndFindsEveryCommand) {
  ScopedTempDir dir("demo_script");
  ASSERT_EQ(ConvertStory(dir).status, 0);
  // Only commands from main.txt and sub.txt count toward full coverage; the other scripts are
  // checked only for unknown commands.
  std::set<ScriptOpcode> storyCommands;
  for (const char* name : kStoryScripts) {
    const std::string script = dir.ReadFile(std::string("out/") + name).value_or("");
    const ScriptBytes bytes(script.data(), script.size());
    // ReadNextToken copies one token into this buffer and returns the offset just after it, which
    // drives the loop.
    char token[kTextTokenCapacity];
    for (std::uint32_t at = 0; at < script.size();) {
      at = ReadNextToken(bytes, at, token, sizeof token);
      const bool storyScript = std::string(name) == "main.txt" || std::string(name) == "sub.txt";
      // Inside message text the reader has already turned each <CR> into '/'.
      if (token[0] != '<') {
        // A '/' in text that is not a label shows that a <CR> was there, which the reader never
        // hands back as a tag, so CR is counted this way.
        if (storyScript && token[0] != '[' && std::string(token).find('/') != std::string::npos)
          storyCommands.insert(LookupCommand("CR"));
        continue;
      }
      ParsedCommand command;
      ParseCommandTag(token, command);
      // LookupCommand gives 0 for a name it does not know, which the check below rejects.
      const ScriptOpcode opcode = LookupCommand(command.name);
      EXPECT_NE(opcode, 0) << name << ": " << token;
      if (storyScript) storyCommands.insert(opcode);
    }
  }
  // The set's size equals the command count only if each command occurs at least once in the two
  // story scripts.
  EXPECT_EQ(storyCommands.size(), kCommandCount);
}

// One script that must be refused: what names the case and becomes its test name, main is the text
// of main.txt and message must occur in the converter's messages.
struct BrokenScript {
  const char* what;
  const char* main;  // main.txt, UTF-8
  const char* message;
};

// Each case runs beside a names list of only "bg" and "se_chime" and a sub.txt whose only label is
// "other", so any other picture, sound, label or script is missing. The long Mov tag is 261 bytes:
// 5 for "<Mov ", 8 arguments of 31 bytes, 7 commas and the closing ">". The wide line holds 29
// full-width characters, one more than 28.
const BrokenScript kBrokenScripts[] = {
    {"character outside the code page", "<BgSet bg.bmp>\n𠮷野家です。<KW>\n", "main.txt:2: character U+20BB7"},
    {"unknown command", "<BgSet bg.bmp>\n<Fade 500>\n", "main.txt:2: unknown command <Fade 500>"},
    {"tag longer than 255 bytes",
     "<Mov "
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa>\n",
     "main.txt:1: tag of 261 bytes, more than 255"},
    {"command name longer than 31 bytes", "<WinFontColorWinFontColorWinFontCo>\n", "longer than 31 bytes"},
    {"more than 16 arguments", "<Mov a,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16>\n",
     "Mov has 17 arguments, more than 16"},
    {"argument longer than 31 bytes", "<Mov abcdefghijabcdefghijabcdefghijab,1>\n", "longer than 31 bytes"},
    {"choice text longer than 31 bytes", "[a]\n<SltAdd 1,a,ながいながいながいながいながいな>\n",
     "argument ながいながいながいながいながいな of SltAdd"},
    {"ASCII blank inside a tag", "[a]\n<SltAdd 1,a,East road>\n", "main.txt:2: ASCII blank inside"},
    {"'>' in a condition", "[a]\n<IF a,count>1>\n", "'>' can only be written as '>='"},
    {"negative literal in a condition", "[a]\n<IF a,count==-1>\n", "negative number"},
    {"non-ASCII label", "[ラベル]\n<KW>\n", "main.txt:1: label [ラベル] must be ASCII"},
    {"missing label", "<Jump nowhere>\n", "main.txt:1: label nowhere is not in main.txt"},
    {"missing label in another script", "<JumpR top,sub.txt>\n", "main.txt:1: label top is not in sub.txt"},
    {"missing script", "[a]\n<Ifs other.txt,a,x==1>\n", "main.txt:2: script other.txt is not in the set"},
    {"JumpR without a script", "[a]\n<JumpR a>\n", "JumpR takes 2 arguments"},
    {"TitleReturn other than MENU", "<TitleReturn TITLE>\n", "TitleReturn takes only MENU"},
    {"picture the data lacks", "<BgSet bg_none.bmp>\n", "main.txt:1: picture bg_none is not in the data's names list"},
    {"sound the data lacks", "<SndPlay se01,boom>\n", "main.txt:1: sound boom is not in the data's names list"},
    {"rule picture the data lacks", "<UpDate ImageCross,500,rule99>\n", "rule picture rule99 is not in"},
    {"movie the data lacks", "<MoviePlay nomovie>\n", "movie nomovie is not in"},
    {"voice name longer than 23 bytes", "<SndPlay voice01,abcdefghijabcdefghijabcd>\n", "longer than 23 bytes"},
    {"character slot past the five", "<ChrSetXY 5,0,0>\n", "ChrSetXY needs a character slot 0 to 4"},
    {"unknown UpDate kind", "<UpDate Wipe,500>\n", "UpDate kind Wipe"},
    {"unknown Effect kind", "<Effect Flash>\n", "Effect kind Flash"},
    {"page of four lines", "一<CR>二<CR>三<CR>四<KW>\n<WinClear>\n", "main.txt:1: page of 4 lines, more than 3"},
    {"page continued after KW to four lines", "一<CR>二<KW>\n三<CR>四<CR>五<KW>\n<WinClear>\n",
     "main.txt:2: page of 4 lines"},
    {"line wider than 28 characters", "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへ<KW>\n",
     "wider than 28 full-width characters"},
    {"page text over 159 bytes",
     "あいうえおかきくけこさしすせそたちつてとなにぬねのはひ<CR>"
     "あいうえおかきくけこさしすせそたちつてとなにぬねのはひ<CR>あいうえおかきくけこさしすせそたちつてとなにぬねのはひ<"
     "KW>\n",
     "main.txt:1: page text of 164 bytes, more than 159"},
    {"speaker name longer than 31 bytes", "【とてもながいなまえのとてもながいひと】こんにちは<KW>\n",
     "longer than 31 bytes"},
    {"speaker on a NOVEL page", "<WinType NOVEL>\n【トバル】こんにちは<KW>\n", "speaker name on a NOVEL page"},
    {"label inside message text", "こんにちは\n[a]\n<KW>\n", "main.txt:2: a label or comment inside message text"},
    {"comment inside message text", "こんにちは\n// note\n<KW>\n",
     "main.txt:2: a label or comment inside message text"},
    {"text not ended by a tag", "<KW>\nこんにちは\n", "end it with a tag"},
    {"script name in message text", "<BgSet bg.bmp>\n回想シーン sub です。<KW>\n",
     "main.txt:2: message text names the file sub: write the story"},
    {"script file in another case on a second line", "一行目<CR>次は SUB.TXT です。<KW>\n",
     "main.txt:1: message text names the file SUB.TXT"},
    {"picture name in message text", "絵は bg です。<KW>\n", "main.txt:1: message text names the file bg"},
    {"sound file as the speaker", "【se_chime.wav】ちりん<KW>\n",
     "main.txt:1: message text names the file se_chime.wav"},
};

class DemoScriptRefuses : public ::testing::TestWithParam<BrokenScript> {};

TEST_P(DemoScriptRefuses, TheBrokenScriptWithItsMessage) {
  const BrokenScript& broken = GetParam();
  ScopedTempDir dir("demo_script");
  // WriteFile gives back the file's host path, which is passed straight to the converter.
  const std::string names = dir.WriteFile("names.txt", "bg\nse_chime\n");
  const std::string main = dir.WriteFile("main.txt", broken.main);
  // With sub.txt holding only "other", a jump to label "top" in sub.txt fails, while sub.txt
  // itself is a valid script to name.
  const std::string sub = dir.WriteFile("sub.txt", "[other]\n<Return>\n");
  // main.txt and sub.txt are the only scripts in the run, so naming other.txt fails.
  const Conversion run = Convert(dir, names, {main, sub});
  EXPECT_NE(run.status, 0) << broken.what;
  EXPECT_NE(run.messages.find(broken.message), std::string::npos) << broken.what << ": " << run.messages;
  EXPECT_FALSE(dir.ReadFile("out/main.txt").has_value()) << broken.what << ": nothing is written";
}

// Every character that is not a letter or digit becomes '_', as test names allow only these: "'>'
// in a condition" becomes "____in_a_condition".
std::string CaseName(const ::testing::TestParamInfo<BrokenScript>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// One test is made per entry of kBrokenScripts, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Table, DemoScriptRefuses, ::testing::ValuesIn(kBrokenScripts), CaseName);

}  // namespace
