/*
 * Runs the script interpreter against a recording game that logs each call it gets as a line of
 * text, one frame at a time on a virtual clock. Each test loads main.txt through Start, runs
 * frames through Frame and compares the lines each frame produced, so a test reads as what happens
 * frame by frame. The cases cover which tags share a frame, timed and waiting tags with their step
 * frame count, variables, jumps within and across scripts, the single return slot, loop reports,
 * and what a return to the title or a new game clears. The services member holds the scripts, the
 * input words and the settings that the timed handlers read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/input_state.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/runtime/scene_state.h"
#include "game/script/script_interpreter.h"
#include "host/time/time_api.h"
#include "tests/game/script/recording_game.h"

namespace {

using Log = std::vector<std::string>;

// The name of a variable that, once set, sends a Return to the recollection screen, as the test
// below shows.
const char kRecollection[] = "\x89\xf1\x91\x7a";

class InterpreterTest : public ::testing::Test {
 protected:
  // The clock starts at a virtual time of 1000, so a wait's recorded start is never zero.
  void SetUp() override {
    HostClockSetMode(HostClockMode::Virtual);
    HostClockSetVirtualNow(1000);
    SetDesignWidth(800);
    SetDesignHeight(600);
  }
  void TearDown() override { HostClockSetMode(HostClockMode::Real); }

  // Loads main.txt with the given text and drops the load's log lines.
  void Start(const std::string& text) {
    // Line ends go through Crlf, so positions reported in the log, such as KW's, count the
    // converted text.
    services.scripts["main.txt"] = Crlf(text);
    ASSERT_EQ(interpreter.JumpToScript("main.txt", ""), 1);
    // Drops the lines logged by the load, so the first Frame returns only what the script ran.
    services.Take();
  }
  // Runs one frame and returns what it did.
  Log Frame() {
    // RunScriptFrame is expected to return 1 in every frame, even one where nothing is loaded.
    EXPECT_EQ(interpreter.RunScriptFrame(), 1);
    return services.Take();
  }

  RecordingGame services;
  // This reference is bound from services, which is declared first and so built first; swapping
  // the two members would bind it to an object not yet built.
  CScriptInterpreter& interpreter = services.Interpreter();
};

TEST_F(InterpreterTest, GoOnTagsRunInOneFrameUntilTextOrWait) {
  const std::string text =
      "<Mov a,1>\n<BgSet bg_room>\n[here]\n<SndPlay bgm01, 01 ,LOOP>\nHello<CR>there<KW>\n<WinClear>\n"
      "<ChrSet 0,chr_a>\n<TW 0>\n<BgSet last>\n";
  Start(text);
  // The [here] label logs nothing. The spaces around "01" are trimmed, and <CR> shows as "/" in
  // the text line. The frame stops at the text.
  EXPECT_EQ(Frame(), (Log{"BgSet bg_room", "SndPlay bgm01,01,LOOP", "text Hello/there @0"}));
  EXPECT_EQ(interpreter.GetVariable("a"), 1);
  // KW logs its byte position in the converted script.
  EXPECT_EQ(Frame(), (Log{"KW " + std::to_string(Crlf(text).find("<KW>")) + " @0"}));
  EXPECT_EQ(Frame(), (Log{"WinClear"}));
  EXPECT_EQ(Frame(), (Log{"ChrSet 0,chr_a"}));  // then TW 0 records its start
  EXPECT_EQ(Frame(), Log{});                    // TW 0 ends on its second frame
  EXPECT_EQ(Frame(), (Log{"BgSet last"}));
  // The end of the script holds the run without reading past it.
  EXPECT_EQ(Frame(), Log{});
  EXPECT_TRUE(interpreter.HasScript());
}

// Tags that only set state or make no call leave no line: WaitIcon, SystemIcon, WinDisplay, CR,
// Rnd, Mov, Inc, IF and Ifs. m is set to 2 and then incremented to 3, so both conditions "m==0"
// are false and the run goes straight on.
TEST_F(InterpreterTest, EveryCommandCodeIsDispatched) {
  services.transitionKind = TRANSITION_ZOOM;
  services.choiceLabel = "after";
  Start(
      "<Reversal 1><WinFrameType 1><WaitIcon><WinFontSize 2><WinType NOVEL><SystemIcon><WinDisplay>"
      "<WinFontColor 1,2,3><MessageSpeed 1><WinRubi r,x></WinFontColor><BgSetColor 1,2,3><BgSet b>"
      "<BgSetXY 1,2><ChrSetXY 0,1,2><ChrSet 0,c><ChrDel ALL><ChrSetPry 0,1><ChrSetARGB 0,1,2,3,4>"
      "<SndPlay se01,s><SndStop bgm01><MoviePlay m><SltDel><SltAdd 0,a,t><CR><Rnd r,1,1><Mov m,2><Inc m>"
      "<IF after,m==0><Ifs x.txt,y,m==0><UpDate Zoom,1024,2048,500><ChrMove 0,1,0,0,1,1,0,0>");
  EXPECT_EQ(Frame(), (Log{"Reversal 1",
                          "WinFrameType 1",
                          "WinFontSize 2",
                          "WinType NOVEL",
                          "WinFontColor 1,2,3",
                          "WinRubi r,x",
                          "/WinFontColor",
                          "BgSetColor 1,2,3",
                          "BgSet b",
                          "BgSetXY 1,2",
                          "ChrSetXY 0,1,2",
                          "ChrSet 0,c",
                          "ChrDel ALL",
                          "ChrSetPry 0,1",
                          "ChrSetARGB 0,1,2,3,4",
                          "SndPlay se01,s",
                          "SndStop bgm01",
                          "MoviePlay m",
                          "SltDel",
                          "SltAdd 0,a,t",
                          "UpDate Zoom,1024,2048,500 @0",
                          "ChrMove 0,1,0,0,1,1,0,0 @0"}));
  EXPECT_EQ(interpreter.GetVariable("r"), 1);
  EXPECT_EQ(interpreter.GetVariable("m"), 3);

  Start("<Effect Shake,XY><WinFrame OFF><WinFrame ON><KW><TW200><SltRun><BgSet no>[after]<BgSet yes>");
  EXPECT_EQ(Frame(), (Log{"Effect Shake,XY @0"}));
  EXPECT_EQ(Frame(), (Log{"ShowMessageWindow 0"}));
  EXPECT_EQ(Frame(), (Log{"ShowMessageWindow 1"}));
  // 44 is where <KW> starts: "<Effect Shake,XY>" is 17 bytes, "<WinFrame OFF>" is 14 and
  // "<WinFrame ON>" is 13.
  EXPECT_EQ(Frame(), (Log{"KW 44 @0"}));
  services.input[INPUT_TAP] = 1;
  EXPECT_EQ(Frame(), Log{});  // TW200 skipped by the tap
  services.input[INPUT_TAP] = 0;
  EXPECT_EQ(Frame(), (Log{"SltRun @0"}));
  EXPECT_EQ(Frame(), (Log{"BgSet yes"}));
}

TEST_F(InterpreterTest, ATagRunAgainSeesWhatAFreshReadWouldGive) {
  // <KW> has no arguments, so its slots keep those of the tags before it,
  // and those differ from pass to pass.
  Start(
      "[top]<Inc n><IF odd,n==1><ChrSet 0,even_arg><Jump wait>\n"
      "[odd]<Mov n,-1><BgSet odd_arg,x>\n"
      "[wait]<KW><Jump top>\n");
  for (int pass = 0; pass < 4; ++pass) {
    Frame();
    const ParsedCommand& command = interpreter.Command();
    EXPECT_STREQ(command.name, "KW") << pass;
    EXPECT_EQ(command.count, 0u) << pass;
    // On an even pass, n becomes 1, so the odd branch runs and BgSet leaves "odd_arg" and "x" in
    // the slots. On an odd pass, n goes from -1 to 0, so ChrSet writes "even_arg" to slot 1 and
    // the one-argument Jump writes "wait" over slot 0.
    EXPECT_STREQ(command.args[0], pass % 2 == 0 ? "odd_arg" : "wait") << pass;
    EXPECT_STREQ(command.args[1], pass % 2 == 0 ? "x" : "even_arg") << pass;
  }
}

TEST_F(InterpreterTest, AnotherScriptAtTheSamePositionsRunsItsOwnTags) {
  services.scripts["a.txt"] = "<BgSet aaa><KW><Jump ,b.txt>";
  services.scripts["b.txt"] = "<BgSet bbb><KW><Jump ,a.txt>";
  ASSERT_EQ(interpreter.JumpToScript("a.txt", ""), 1);
  services.Take();
  // "<BgSet aaa>" and "<BgSet bbb>" are both 11 bytes, so KW sits at the same position in both
  // scripts. The check is that the tags at that position are read from the script now loaded.
  const std::string kw = "KW " + std::to_string(std::string("<BgSet aaa>").size()) + " @0";
  EXPECT_EQ(Frame(), (Log{"BgSet aaa", kw}));
  for (const char* name : {"b", "a", "b"}) {
    const std::string script = std::string(name) + ".txt";
    EXPECT_EQ(Frame(), (Log{"MarkScriptSeen " + script, "BgSet " + std::string(3, name[0]), kw}));
  }
}

TEST_F(InterpreterTest, UnknownTagStallsEveryFrame) {
  Start("<BgSet a><Foo 1,2><BgSet b>");
  EXPECT_EQ(Frame(), (Log{"BgSet a"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(), Log{});
  // The stall stays at byte 9, just after "<BgSet a>". StepFrames counts the first frame, which
  // reached Foo, plus the three stalled ones.
  EXPECT_EQ(interpreter.ReadPosition(), 9u);
  EXPECT_EQ(interpreter.StepFrames(), 4u);
  EXPECT_STREQ(interpreter.Command().name, "Foo");
}

// windowShown 0 makes text show the window first. textFrames 3 keeps the text for step counts 0 to
// 2, and StepFrames is back at 0 once it finishes.
TEST_F(InterpreterTest, TimedHandlersSeeTheStepFrameCount) {
  services.textFrames = 3;
  services.windowShown = 0;
  Start("Hello<KW>");
  EXPECT_EQ(Frame(), (Log{"ShowMessageWindow 1", "text Hello @0"}));
  EXPECT_EQ(Frame(), (Log{"text Hello @1"}));
  EXPECT_EQ(Frame(), (Log{"text Hello @2"}));
  EXPECT_EQ(interpreter.StepFrames(), 0u);
  services.readerFrames = 2;
  // 5 is the position of <KW> after "Hello". readerFrames 2 makes it log @0 and @1, and the next
  // frame reaches the end of the script.
  EXPECT_EQ(Frame(), (Log{"KW 5 @0"}));
  EXPECT_EQ(Frame(), (Log{"KW 5 @1"}));
  EXPECT_EQ(Frame(), Log{});

  services.timedFrames = 2;
  services.transitionKind = 1;
  Start("<UpDate Cross,500><BgSet a><UpDate Zoom,1,2,3><BgSet b>");
  EXPECT_EQ(Frame(), (Log{"UpDate Cross,500 @0"}));
  EXPECT_EQ(Frame(), (Log{"UpDate Cross,500 @1"}));
  // When a timed tag finishes, the run goes on in the same frame: BgSet a and the next UpDate's
  // first step share a frame. Changing transitionKind then lets Zoom finish, and BgSet b follows
  // in that frame.
  EXPECT_EQ(Frame(), (Log{"BgSet a", "UpDate Zoom,1,2,3 @0"}));
  services.transitionKind = TRANSITION_ZOOM;
  EXPECT_EQ(Frame(), (Log{"UpDate Zoom,1,2,3 @1", "BgSet b"}));
}

TEST_F(InterpreterTest, WaitsEndOnTimeOrOnSkipInput) {
  Start("<TW 100><BgSet a>");
  EXPECT_EQ(Frame(), Log{});
  HostClockAdvance(99);
  EXPECT_EQ(Frame(), Log{});
  HostClockAdvance(1);
  // The frame that reaches the time only ends the wait; the next tag runs one frame later.
  EXPECT_EQ(Frame(), Log{});
  EXPECT_EQ(Frame(), (Log{"BgSet a"}));

  Start("<TW -50><BgSet a>");
  EXPECT_EQ(Frame(), Log{});
  HostClockAdvance(49);
  EXPECT_EQ(Frame(), Log{});
  HostClockAdvance(1);
  EXPECT_EQ(Frame(), Log{});
  // 8 is the length of "<TW -50>". It shows that the wait was left after 50 ms, just as with +50.
  EXPECT_EQ(interpreter.ReadPosition(), 8u) << "a negative wait lasts as long as a positive one";

  const struct {
    std::size_t word;
    std::uint32_t value;
    bool skips;
  } inputs[] = {
      {INPUT_TAP, 1, true}, {INPUT_C, 1, true},      {INPUT_RIGHT, 1, true}, {INPUT_LEFT, 7, true},
      {INPUT_C, 2, false},  {INPUT_RIGHT, 3, false}, {INPUT_A, 1, false},    {INPUT_UP, 1, false},
  };
  for (const auto& c : inputs) {
    Start("<TW 5000>");
    services.input[c.word] = c.value;
    Frame();
    // A wait of 5000 ms passed in one frame means the input skipped it. The value matters, not
    // just whether it is set: INPUT_C skips at 1 but not at 2.
    EXPECT_EQ(interpreter.ReadPosition() != 0, c.skips) << "word " << c.word << " = " << c.value;
    services.input[c.word] = 0;
  }
  Start("<TW200>");
  services.skipping = 1;
  Frame();
  // With skipping set, the wait is passed in its first frame; 7 is the length of "<TW200>".
  EXPECT_EQ(interpreter.ReadPosition(), 7u);
}

TEST_F(InterpreterTest, WaitMsWithoutSkipIgnoresInput) {
  Start("<TW 100>");
  Frame();  // the first frame records the start
  services.input[INPUT_TAP] = 1;
  services.skipping = 1;
  // With 0 as the second argument, a tap and skipping are both ignored, and only the 100 ms on the
  // clock ends the wait.
  EXPECT_EQ(interpreter.WaitMs(100, 0), 0);
  HostClockAdvance(100);
  EXPECT_EQ(interpreter.WaitMs(100, 0), 1);
}

TEST_F(InterpreterTest, MovIncAndRndSetVariables) {
  Start("<Mov v,ON><Mov w,-12><Mov h,0x10><Inc n><Inc w><Mov big,2147483647><Inc big><TW 9999>");
  Frame();
  EXPECT_EQ(interpreter.GetVariable("v"), 0) << "Mov takes a plain number: ON is 0";
  EXPECT_EQ(interpreter.GetVariable("w"), -11);
  EXPECT_EQ(interpreter.GetVariable("h"), 16);
  EXPECT_EQ(interpreter.GetVariable("n"), 1);
  // Incrementing the largest int32 wraps to the smallest.
  EXPECT_EQ(interpreter.GetVariable("big"), -2147483647 - 1);

  std::set<std::int32_t> seen;
  // Over 300 seeds, each die face has to appear. The checks also cover Rnd reading ON and OFF as 1
  // and 0, unlike Mov, as well as equal bounds and reversed bounds.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::srand(seed);
    Start("<Rnd dice,1,6><Rnd flip,ON,OFF><Rnd same,5,5><Rnd low,3,2><TW 9999>");
    Frame();
    const std::int32_t dice = interpreter.GetVariable("dice");
    ASSERT_GE(dice, 1);
    ASSERT_LE(dice, 6);
    seen.insert(dice);
    ASSERT_GE(interpreter.GetVariable("flip"), 0);
    ASSERT_LE(interpreter.GetVariable("flip"), 1);
    ASSERT_EQ(interpreter.GetVariable("same"), 5);
    ASSERT_GE(interpreter.GetVariable("low"), 2);
    ASSERT_LE(interpreter.GetVariable("low"), 3);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(InterpreterTest, IfJumpsInsideTheScript) {
  const struct {
    const char* setup;
    const char* condition;
    const char* result;
  } cases[] = {
      {"<Mov a,1>", "a==1", "yes"},
      {"<Mov a,1>", "a==2", "no"},
      {"<Mov a,1>", "a==2,|,b==0", "yes"},
      {"<Mov a,1>", "a==1,&,b==1", "no"},
      {"<Mov a,1>", "(a==0),&,b==0,|,a>=1", "yes"},
      {"<Mov a,10>", "a==10", "yes"},
      {"<Mov a,1>", "a==ON", "no"},
      {"<Mov ON,1>", "a==ON", "yes"},
  };
  for (const auto& c : cases) {
    // The jump names "target" and the script has "[TARGET]", so labels are found without regard to
    // case.
    Start(std::string(c.setup) + "<IF target," + c.condition + "><BgSet no><TW 9999>\n[TARGET]\n<BgSet yes><TW 9999>");
    EXPECT_EQ(Frame(), (Log{std::string("BgSet ") + c.result})) << c.setup << " " << c.condition;
  }
  Start("<IF target><BgSet next><TW 9999>[target]<BgSet yes>");
  EXPECT_EQ(Frame(), (Log{"BgSet next"})) << "with fewer than two arguments IF just goes on";
  Start("<IF nowhere,unset==0><BgSet next><TW 9999>");
  EXPECT_EQ(Frame(), (Log{"BgSet next"})) << "a missing label lets the run go on after the IF";
}

TEST_F(InterpreterTest, JumpAndIfsChangeScripts) {
  services.scripts["sub.txt"] = Crlf("<BgSet sub_top><TW 9999>\n[top]\n<BgSet sub_label><TW 9999>\n");
  Start("<Jump skip><BgSet no>[skip]<BgSet here><Jump TOP,sub.txt>");
  // The label "TOP" matches [top] in sub.txt. Its first tag runs in the same frame as the jump.
  EXPECT_EQ(Frame(), (Log{"BgSet here", "MarkScriptSeen sub.txt", "BgSet sub_label"}));
  EXPECT_STREQ(interpreter.ScriptName(), "sub.txt");

  Start("<Mov a,2><Ifs sub.txt,top,a==2><BgSet no>");
  EXPECT_EQ(Frame(), (Log{"MarkScriptSeen sub.txt", "BgSet sub_label"}));
  Start("<Mov a,2><Ifs sub.txt,top,a==3><BgSet no><TW 9999>");
  EXPECT_EQ(Frame(), (Log{"BgSet no"}));
  Start("<Ifs sub.txt,top><BgSet next><TW 9999>");
  EXPECT_EQ(Frame(), (Log{"BgSet next"})) << "with fewer than three arguments Ifs just goes on";
  Start("<Jump nowhere,sub.txt>");
  // The jump still loads sub.txt, but with the label missing it starts at the top, so sub_top
  // runs.
  EXPECT_EQ(Frame(), (Log{"MarkScriptSeen sub.txt", "BgSet sub_top"})) << "a missing label leaves the top";
}

// A loop the author left without a waiting tag keeps looping, a bounded
// number of tokens a frame, and never reads its own script again.
TEST_F(InterpreterTest, JumpsCallsAndReturnsWithinTheLoadedScriptDoNotReadIt) {
  Start(
      "<BgSet top>[a]<Mov x,1><Jump b,main.txt><BgSet no>[b]<JumpR c,main.txt><Ifs main.txt,a,x==1>"
      "[c]<Return>");
  const int reads = services.scriptReads;
  // The stored text is replaced after the load. A jump naming main.txt must keep using the loaded
  // copy, so "BgSet changed" never shows up and scriptReads does not change.
  services.scripts["main.txt"] = Crlf("<BgSet changed><TW 9999>[a][b]");
  const Log first = Frame();
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0], "BgSet top");
  EXPECT_EQ(first[1], "MarkScriptSeen main.txt");
  EXPECT_EQ(std::count(first.begin(), first.end(), "BgSet no"), 0);
  EXPECT_EQ(services.scriptReads, reads);
  const Log second = Frame();
  EXPECT_GT(second.size(), 100u) << "the next frame loops on";
  // The second frame is only the loop running on, so every line it logs is the jump's
  // MarkScriptSeen.
  EXPECT_EQ(std::count(second.begin(), second.end(), "MarkScriptSeen main.txt"), std::ssize(second));
  EXPECT_EQ(services.scriptReads, reads);

  services.scripts["other.txt"] = Crlf("<BgSet other><TW 9999>");
  Start("<Jump top,other.txt>");
  EXPECT_EQ(Frame(), (Log{"MarkScriptSeen other.txt", "BgSet other"})) << "another script is read";
}

// A circle of calls between two scripts reads each of them once: the script
// left is kept and taken back unread, so later frames read nothing and the
// loop goes on, a bounded number of tokens a frame.
TEST_F(InterpreterTest, ACircleOfCallsBetweenScriptsReadsEachOnce) {
  // About 64 KiB of label padding makes each script large, so any extra read would matter.
  constexpr int kScriptBytes = 64 * 1024;
  std::string padding;
  while (padding.size() < kScriptBytes) padding += "[pad" + std::to_string(padding.size()) + "]";
  services.scripts["sub.txt"] = Crlf("[s]<Return>" + padding);
  Start("[a]<JumpR s,sub.txt><Jump a>" + padding);
  for (int frame = 0; frame < 3; ++frame) {
    const int reads = services.scriptReads;
    const Log log = Frame();
    // Only the first frame reads sub.txt. Later frames go back and forth between the two kept
    // scripts without reading either one.
    EXPECT_EQ(services.scriptReads - reads, frame == 0 ? 1 : 0) << "frame " << frame;
    EXPECT_GT(log.size(), 100u) << "frame " << frame << ": the loop goes on";
  }
}

// A loop without a wait is said once, naming the script and the label it
// loops from, and keeps running a bounded number of tokens a frame; a long
// count that ends is not said.
TEST_F(InterpreterTest, ALoopWithoutAWaitIsSaidOnce) {
  const struct {
    const char* script;
    const char* said;  // null: nothing said
  } cases[] = {
      {"<BgSet top>[a]<Jump b>[b]<Jump a>", "script: \"main.txt\" loops without waiting from label ["},
      {"[self]<Jump self>", "script: \"main.txt\" loops without waiting from label [self] on"},
      {"[count]<Inc n><Jump count>", "script: \"main.txt\" loops without waiting from label [count] on"},
      {"<Mov n,0>[count]<Inc n><IF count,n!=20000><BgSet done><TW 9999>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Clears the state left by the previous case, whose loop would otherwise still be running.
    interpreter.ClearScriptState();
    Start(c.script);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 200; ++frame) Frame();
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.said == nullptr) {
      EXPECT_EQ(said, "");
      // The 20000 increments finish within the 200 frames, so a loop that ends is never reported.
      EXPECT_EQ(interpreter.GetVariable("n"), 20000);
      continue;
    }
    EXPECT_EQ(said.find(c.said), 0u) << said;
    // Exactly one newline over 200 frames means the loop was reported once.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(interpreter.HasScript());
  }
}

// A jump, call or return into another script, however large, goes on with
// the tags after it in the same frame.
TEST_F(InterpreterTest, AJumpIntoALargeScriptRunsTheTagsAfterItInTheSameFrame) {
  const struct {
    std::size_t bytes;
    const char* main;
    const char* other;
    Log log;
  } cases[] = {
      {64 * 1024,
       "<BgSet a><Jump top,other.txt><TW 9999>",
       "<BgSet no>[top]<BgSet in_other><TW 9999>",
       {"BgSet a", "MarkScriptSeen other.txt", "BgSet in_other"}},
      {64 * 1024,
       "<JumpR s,other.txt><BgSet back><TW 9999>",
       "[s]<BgSet in_other><Return>",
       {"MarkScriptSeen other.txt", "BgSet in_other", "MarkScriptSeen main.txt", "BgSet back"}},
      {512 * 1024,
       "<JumpR s,other.txt><BgSet back><TW 9999>",
       "[s]<BgSet in_other><Return>",
       {"MarkScriptSeen other.txt", "BgSet in_other", "MarkScriptSeen main.txt", "BgSet back"}},
      {4 * 1024 * 1024,
       "<JumpR s,other.txt><BgSet back><TW 9999>",
       "[s]<BgSet in_other><Return>",
       {"MarkScriptSeen other.txt", "BgSet in_other", "MarkScriptSeen main.txt", "BgSet back"}},
      {4 * 1024 * 1024,
       "<Mov v,1><Ifs other.txt,top,v==1><TW 9999>",
       "[top]<BgSet in_other><TW 9999>",
       {"MarkScriptSeen other.txt", "BgSet in_other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.main);
    // Padding of 64 KiB up to 4 MiB is added to both scripts, so the same-frame check also covers
    // large loads.
    const std::string padding(c.bytes, 'x');
    services.scripts["other.txt"] = Crlf(c.other + padding);
    Start(c.main + padding);
    EXPECT_EQ(Frame(), c.log);
  }
}

TEST_F(InterpreterTest, JumpRAndReturnUseOneSlot) {
  services.scripts["sub.txt"] = Crlf("<BgSet sub_top>\n[top]\n<BgSet in_sub><Return>");
  Start("<JumpR top,sub.txt><BgSet back><TW 9999>");
  EXPECT_EQ(Frame(), (Log{"MarkScriptSeen sub.txt", "BgSet in_sub", "MarkScriptSeen main.txt", "BgSet back"}));
  // The Return empties the slot.
  EXPECT_STREQ(interpreter.Return().name, "");

  // A call from inside a call overwrites the slot: the outer return point is lost.
  services.scripts["sub.txt"] = Crlf("[a]<JumpR b,sub2.txt><BgSet after_inner><Return><BgSet stuck>");
  services.scripts["sub2.txt"] = Crlf("[b]<Return>");
  Start("<JumpR a,sub.txt><BgSet never>");
  // The call to sub2.txt overwrites the slot that held main.txt. sub2's Return goes back into
  // sub.txt, and sub.txt's own Return then finds an empty slot.
  EXPECT_EQ(Frame(),
            (Log{"MarkScriptSeen sub.txt", "MarkScriptSeen sub2.txt", "MarkScriptSeen sub.txt", "BgSet after_inner"}));
  EXPECT_EQ(Frame(), Log{}) << "Return without a call and outside recollection stalls";
  // The stalled Return has now been counted for two frames.
  EXPECT_EQ(interpreter.StepFrames(), 2u);
  EXPECT_STREQ(interpreter.ScriptName(), "sub.txt");
}

TEST_F(InterpreterTest, ReturnFromARecollectionSceneGoesBackToItsScreen) {
  Start(std::string("<Mov ") + kRecollection + ",1><Mov g_keep,1><Return><BgSet never>");
  const Log log = Frame();
  // The last call the Return makes is setting the background color.
  EXPECT_EQ(log.back(), "SetBackgroundColor 16777215");
  EXPECT_EQ(services.sceneState, SCENE_RECOLLECTION);
  EXPECT_EQ(services.subState, 0u);
  EXPECT_FALSE(interpreter.HasScript());
  // Leaving the recollection clears its variable and the locals, but the global g_keep stays.
  EXPECT_EQ(interpreter.GetVariable(kRecollection), 0);
  EXPECT_EQ(interpreter.GetVariable("g_keep"), 1);
  EXPECT_EQ(Frame(), Log{}) << "no script: nothing runs";
}

TEST_F(InterpreterTest, TitleReturnNeedsMenu) {
  Start("<TitleReturn menus><BgSet never>");
  // "menus" is not accepted, so the tag stalls and the script stays loaded. "Menu" below is
  // matched without regard to case.
  EXPECT_EQ(Frame(), Log{});
  EXPECT_EQ(Frame(), Log{});
  EXPECT_TRUE(interpreter.HasScript());

  Start("<TitleReturn Menu><BgSet never>");
  const Log log = Frame();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "SetSceneState 0,4");
  EXPECT_EQ(log.back(), "SetBackgroundColor 16777215");
  EXPECT_FALSE(interpreter.HasScript());
}

TEST_F(InterpreterTest, ChoiceSeeksTheChosenLabel) {
  services.choiceFrames = 3;
  services.choiceLabel = "GO_RIGHT";
  Start("<SltRun>[go_left]<BgSet left><TW 9999>[go_right]<BgSet right><TW 9999>");
  // choiceFrames 3 keeps SltRun for step counts 0 to 2. The chosen label is then sought without
  // regard to case.
  EXPECT_EQ(Frame(), (Log{"SltRun @0"}));
  EXPECT_EQ(Frame(), (Log{"SltRun @1"}));
  EXPECT_EQ(Frame(), (Log{"SltRun @2"}));
  EXPECT_EQ(Frame(), (Log{"BgSet right"}));

  services.choiceFrames = 1;
  services.choiceLabel = "gone";
  Start("<SltRun><BgSet next><TW 9999>");
  Frame();
  EXPECT_EQ(Frame(), (Log{"BgSet next"})) << "a chosen label the script lacks goes on after SltRun";
}

TEST_F(InterpreterTest, AJumpRestartsTheStepCountEvenOnTheSamePosition) {
  // The jump lands on its own tag: the count restarts, and the endless loop
  // still gives the frame back.
  Start("[L]<Jump L>");
  EXPECT_EQ(Frame(), Log{});
  // 3 is the position after "[L]". Landing on its own tag sets StepFrames back to 0 and gives up
  // the frame.
  EXPECT_EQ(interpreter.ReadPosition(), 3u);
  EXPECT_EQ(interpreter.StepFrames(), 0u);

  services.scripts["sub.txt"] = Crlf("[t]<TW 100>");
  Start("<Jump t,sub.txt>");
  Frame();
  EXPECT_EQ(interpreter.StepFrames(), 1u);
  interpreter.JumpToScript("sub.txt", "t");
  // A jump to the same script and label also sets the count back to 0. So after 100 ms, the next
  // frame starts the wait again instead of ending it, and the position stays at 3, after "[t]".
  EXPECT_EQ(interpreter.StepFrames(), 0u);
  HostClockAdvance(100);
  Frame();  // first frame again: the wait starts over
  EXPECT_EQ(interpreter.ReadPosition(), 3u);
}

TEST_F(InterpreterTest, AScriptThatCannotBeLoadedStopsTheInterpreter) {
  Start("<Jump top,missing.txt><BgSet never>");
  EXPECT_EQ(Frame(), (Log{"MarkScriptSeen missing.txt"})) << "a missing script still counts as seen";
  EXPECT_FALSE(interpreter.HasScript());
  // The name of the script that failed to load is kept, even though no script is held.
  EXPECT_STREQ(interpreter.ScriptName(), "missing.txt");
  EXPECT_EQ(Frame(), Log{});

  const std::string longest(19, 'n');
  services.scripts[longest + ".txt"] = "<BgSet ok>";
  // 19 characters plus ".txt" is 23 bytes and is accepted. One more character makes 24 and is
  // refused.
  EXPECT_EQ(interpreter.JumpToScript((longest + ".txt").c_str(), ""), 1);
  EXPECT_EQ(Frame(), (Log{"MarkScriptSeen " + longest + ".txt", "BgSet ok"}));

  services.scripts[longest + "x.txt"] = "<BgSet too_long>";
  EXPECT_EQ(interpreter.JumpToScript((longest + "x.txt").c_str(), ""), 0);
  EXPECT_FALSE(interpreter.HasScript());
  EXPECT_EQ(Frame(), Log{}) << "a name of 24 bytes is refused before anything is read";
}

TEST_F(InterpreterTest, AMissingLabelIsReportedOncePerLoad) {
  const std::string line = "script: \"main.txt\" has no label [nowhere]\n";
  const std::string other = "script: \"main.txt\" has no label [gone]\n";
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    testing::internal::CaptureStderr();
    Start("[a]<Jump nowhere><Jump gone><Jump a>");
    Frame();
    Frame();
    // Each missing label is reported once per load. The second load reports both labels again.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + other) << "two loops' frames, each label once";
  }
}

TEST_F(InterpreterTest, SeekLabelLeavesThePositionOnAMissingLabel) {
  Start("<BgSet a>[x]<TW 9999>");
  Frame();
  const std::uint32_t position = interpreter.ReadPosition();
  EXPECT_EQ(interpreter.SeekLabel("y"), 0);
  EXPECT_EQ(interpreter.ReadPosition(), position);
  EXPECT_EQ(interpreter.SeekLabel("X"), 1);
  // "X" finds [x] without regard to case, and the position becomes 12, after "<BgSet a>[x]".
  EXPECT_EQ(interpreter.ReadPosition(), 12u);
}

// The interpreter's own part of a reset, set up before each reset below.
void FillGameState(CScriptInterpreter& interpreter, RecordingGame& services) {
  // main.txt runs BgSet, then JumpR into sub.txt, and stops at KW. This leaves main.txt in the
  // return slot, a loaded script, and a local and a global to be cleared or kept.
  services.scripts["main.txt"] = "<BgSet a><JumpR t,sub.txt>";
  services.scripts["sub.txt"] = "[t]<KW>";
  interpreter.JumpToScript("main.txt", "");
  interpreter.RunScriptFrame();
  interpreter.SetVariable("local", 3);
  interpreter.SetVariable("g_clear_flg", 1);
  services.Take();
}

// Checks everything the reset must clear, and that the global set by FillGameState remains.
void ExpectScriptStateCleared(CScriptInterpreter& interpreter) {
  EXPECT_FALSE(interpreter.HasScript());
  EXPECT_TRUE(interpreter.Script().empty());
  EXPECT_EQ(interpreter.ReadPosition(), 0u);
  EXPECT_EQ(interpreter.StepFrames(), 0u);
  EXPECT_STREQ(interpreter.ScriptName(), "");
  EXPECT_STREQ(interpreter.Return().name, "");
  EXPECT_EQ(interpreter.Return().position, 0u);
  EXPECT_EQ(interpreter.GetVariable("local"), 0);
  EXPECT_TRUE(interpreter.Variables().Locals().empty());
  EXPECT_EQ(interpreter.GetVariable("g_clear_flg"), 1) << "globals outlive every game";
}

TEST_F(InterpreterTest, ReturnToTitleClearsTheGame) {
  FillGameState(interpreter, services);
  ASSERT_STREQ(interpreter.Return().name, "main.txt");
  // The expected log fixes the order of the teardown calls, from stopping media to the final
  // change of scene state.
  services.ReturnToTitle();
  ExpectScriptStateCleared(interpreter);
  EXPECT_EQ(
      services.Take(),
      (Log{"ReturnToTitle", "SetSaveEntryEnabled 0", "StopMovie", "StopAllSounds", "FreeRuleTransition",
           "FreeAllPartSlots", "FreeAllPictureSlots", "DestroyMessageWindow", "FreeSaveThumbnail", "ClearSceneRecords",
           "ClearSoundRecords", "ClearChoiceRecords", "ClearBacklog", "ClearMessageTexts", "DropPreviousChoice",
           "InvalidateDesignRect 0,0,800,600", "SetMessageFontColor 16777215", "SetSceneState 0,4"}));
}

TEST_F(InterpreterTest, NewGameStartsFromAClearState) {
  FillGameState(interpreter, services);
  // A new game logs a different sequence from the return to title, ending in its own scene state.
  services.ResetForNewGame();
  ExpectScriptStateCleared(interpreter);
  EXPECT_EQ(services.Take(),
            (Log{"FreeSaveThumbnail", "ClearMessageTexts", "ClearBacklog", "ClearSceneRecords", "ClearSoundRecords",
                 "ClearChoiceRecords", "ClearSaveHeader", "SetMessageFontColor 16777215", "SetMessageFontSize 0",
                 "SetBackgroundColor 0", "DropPreviousChoice", "ResetWindowParts", "SetSaveEntryEnabled 1",
                 "SetSceneState 99,0"}));
}

}  // namespace
