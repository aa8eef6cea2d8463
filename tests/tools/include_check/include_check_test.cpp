// The include check: over a small tree with its own architecture document it
// names each include the table, a floor, the angle-bracket rule or the
// written-out path rule forbids (file, line, included path and the rule),
// passes once they are gone, and refuses a document it cannot read as rules
// rather than passing it.
#include <sys/wait.h>

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_temp_dir.h"
#include "tests/support/shell_command.h"

namespace {

const std::string kChecker = std::string(NOVEL_TEST_DATA_DIR) + "/../../tools/include_check/check_includes.py";

const std::string kTable =
    "# Architecture\n"
    "\n"
    "## Folders and what may call what\n"
    "\n"
    "| folder | library | what | may use |\n"
    "|---|---|---|---|\n"
    "| `common/` | `common` | shared words | `host` |\n"
    "| `host/` | `host_core` | the platform | system libraries only |\n"
    "| `engine/` | `engine_core` | the engine | `common` (formatter), `host` |\n"
    "| `game/` | `game` | the game | `engine`, `common`, `host` |\n"
    "| `platform/` | `engine_ce5` | the builds | `engine`, `game`, `host` |\n"
    "| `jpeglib/` | `jpeglib` | the codec | `common`, `host` |\n"
    "| `converter/` | `converter` | the converter | `jpeglib`, `common`, `host` |\n"
    "| `tools/` | | programs | anything |\n"
    "\n";

const std::string kEngineFloors =
    "## Floors inside engine/\n"
    "```\n"
    "floors of engine/, lowest first; a folder includes only its own floor and lower ones:\n"
    "runtime\n"
    "archive display\n"
    "shell\n"
    "```\n";

struct Check {
  int status;
  std::string output;
};

Check RunCheck(const ScopedTempDir& tree) {
  Check check{0, ""};
  const int status = RunShell("/usr/bin/python3 -B '" + kChecker + "' --root '" + tree.Path() + "'", check.output);
  check.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return check;
}

// A tree whose includes all keep the rules: down the floors, to folders the
// table allows, within a folder, from a folder's own sub-folder; in angle
// brackets, standard and intrinsics headers anywhere, system headers in host/
// and in the folders the check does not read.
void WriteAllowedTree(const ScopedTempDir& tree, const std::string& document) {
  tree.WriteFile("docs/architecture.md", document);
  tree.WriteFile("host/base/types.h", "#pragma once\n");
  tree.WriteFile("host/base/file.cpp", "#include <unistd.h>\n#include <sys/mman.h>\n#include <SDL.h>\n");
  tree.WriteFile("common/format.h", "#include \"host/base/types.h\"\n");
  tree.WriteFile("common/format.cpp",
                 "#include <cstdio>\n#include <stdio.h>\n#include <string_view>\n#include <unordered_map>\n");
  tree.WriteFile("engine/display/kernels/turn_avx2.cpp",
                 "#include <immintrin.h>\n#include <emmintrin.h>\n#include <cpuid.h>\n");
  tree.WriteFile("tests/format_test.cpp", "#include <sys/wait.h>\n");
  tree.WriteFile("engine/runtime/clock.h", "#include \"common/format.h\"\n");
  tree.WriteFile("engine/archive/reader.h", "#include \"engine/runtime/clock.h\"\n#include <vector>\n");
  tree.WriteFile("engine/display/screen.h", "#include \"engine/runtime/clock.h\"\n");
  tree.WriteFile("engine/shell/app.h",
                 "#include \"engine/archive/reader.h\"\n#include \"engine/display/screen.h\"\n"
                 "#include \"engine/shell/app_parts.h\"\n");
  tree.WriteFile("engine/shell/app_parts.h", "#pragma once\n");
  tree.WriteFile("engine/display/kernels/turn.cpp", "#include \"engine/display/screen.h\"\n");
  tree.WriteFile("engine/engine_entry.cpp", "#include \"engine/shell/app.h\"\n");
  tree.WriteFile("game/game.h", "#include \"engine/shell/app.h\"\n");
  tree.WriteFile("tools/maker.cpp", "#include \"game/game.h\"\n#include <unistd.h>\n");
}

// One file that breaks a rule, written alone into a tree that keeps them, and
// the line the check must give for it.
struct RefusedInclude {
  const char* file;
  const char* text;
  std::string found;
};

template <std::size_t N>
void ExpectEachRefusedAlone(const RefusedInclude (&cases)[N]) {
  for (const RefusedInclude& c : cases) {
    SCOPED_TRACE(c.file);
    ScopedTempDir tree("include_check");
    WriteAllowedTree(tree, kTable + kEngineFloors);
    tree.WriteFile(c.file, c.text);
    const Check check = RunCheck(tree);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.output, c.found + "\n1 forbidden includes\n");
  }
}

TEST(IncludeCheck, ATreeThatKeepsTheRulesPasses) {
  ScopedTempDir tree("include_check");
  WriteAllowedTree(tree, kTable + kEngineFloors);
  const Check check = RunCheck(tree);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("every include keeps to docs/architecture.md"), std::string::npos) << check.output;
}

TEST(IncludeCheck, AForbiddenFolderAndAnUpwardFloorAreBothNamedThenPassOnceGone) {
  ScopedTempDir tree("include_check");
  WriteAllowedTree(tree, kTable + kEngineFloors);
  tree.WriteFile("engine/archive/reader.cpp", "#include \"engine/archive/reader.h\"\n\n#include \"game/game.h\"\n");
  // Deeper than the floor's folder, still that folder.
  tree.WriteFile("engine/runtime/deep/timer.cpp", "#include <ctime>\n#include \"engine/shell/app.h\"\n");
  const Check check = RunCheck(tree);
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.output,
            "engine/archive/reader.cpp:3 -> game/game.h: engine/ may use common, host (table 'Folders and what may "
            "call what')\n"
            "engine/runtime/deep/timer.cpp:2 -> engine/shell/app.h: engine/shell/ is on a higher floor than "
            "engine/runtime/ (floors inside engine/)\n"
            "2 forbidden includes\n");

  tree.WriteFile("engine/archive/reader.cpp", "#include \"engine/archive/reader.h\"\n");
  tree.WriteFile("engine/runtime/deep/timer.cpp", "#include <ctime>\n");
  const Check fixed = RunCheck(tree);
  EXPECT_EQ(fixed.status, 0) << fixed.output;
}

TEST(IncludeCheck, FoldersOfOneFloorMayNotIncludeEachOther) {
  ScopedTempDir tree("include_check");
  WriteAllowedTree(tree, kTable + kEngineFloors);
  tree.WriteFile("engine/display/screen.cpp", "#include \"engine/archive/reader.h\"\n");
  const Check check = RunCheck(tree);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.output.find("engine/display/screen.cpp:1 -> engine/archive/reader.h: engine/archive/ is on the "
                              "same floor as engine/display/"),
            std::string::npos)
      << check.output;
}

TEST(IncludeCheck, AFolderTheTableGivesNoOtherFolderIncludesNone) {
  ScopedTempDir tree("include_check");
  WriteAllowedTree(tree, kTable);
  tree.WriteFile("host/base/log.cpp", "#include \"common/format.h\"\n");
  const Check check = RunCheck(tree);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.output.find("host/base/log.cpp:1 -> common/format.h: host/ may use no other folder"),
            std::string::npos)
      << check.output;
}

// Every file of a source folder is read whatever its suffix (a header named
// .hpp, a file with none), but for its CMake files, whose comments may start
// "# include".
TEST(IncludeCheck, EveryFileOfASourceFolderIsReadButItsBuildFiles) {
  const std::string kTableRule = "engine/ may use common, host (table 'Folders and what may call what')";
  const RefusedInclude cases[] = {
      {"engine/runtime/tick.hpp", "#pragma once\n#include \"game/game.h\"\n",
       "engine/runtime/tick.hpp:2 -> game/game.h: " + kTableRule},
      {"engine/runtime/tick.ipp", "#include \"engine/shell/app.h\"\n",
       "engine/runtime/tick.ipp:1 -> engine/shell/app.h: engine/shell/ is on a higher floor than engine/runtime/ "
       "(floors inside engine/)"},
      {"engine/runtime/tick_table", "#include \"game/game.h\"\n",
       "engine/runtime/tick_table:1 -> game/game.h: " + kTableRule},
  };
  ExpectEachRefusedAlone(cases);

  ScopedTempDir tree("include_check");
  WriteAllowedTree(tree, kTable + kEngineFloors);
  tree.WriteFile("engine/CMakeLists.txt", "# include the floors below\nadd_subdirectory(runtime)\n");
  tree.WriteFile("engine/runtime/sources.cmake", "#include \"game/game.h\"\n");
  const Check check = RunCheck(tree);
  EXPECT_EQ(check.status, 0) << check.output;
}

// A project header in angle brackets hides from the table and the floors, so
// it is refused wherever it stands, host/ too; a system header outside host/
// is a platform call outside the platform layer.
TEST(IncludeCheck, AngleBracketsNameNoProjectHeaderAndOutsideHostOnlyStandardOnes) {
  const std::string kProject = "a project header is included in quotes, by path from the repository root";
  const std::string kSystem =
      "outside host/ only the C++ and C standard headers and the compiler's intrinsics are included "
      "(STANDARD_HEADERS in tools/include_check/check_includes.py); system headers are host/'s";
  const RefusedInclude cases[] = {
      {"engine/shell/run.cpp", "#include <vector>\n#include <engine/runtime/clock.h>\n",
       "engine/shell/run.cpp:2 -> <engine/runtime/clock.h>: " + kProject},
      {"engine/runtime/tick.cpp", "#include <game/game.h>\n",
       "engine/runtime/tick.cpp:1 -> <game/game.h>: " + kProject},
      {"host/base/file.cpp", "#include <unistd.h>\n#include <host/base/types.h>\n",
       "host/base/file.cpp:2 -> <host/base/types.h>: " + kProject},
      {"common/names.cpp", "#include <cstring>\n#include <strings.h>\n",
       "common/names.cpp:2 -> <strings.h>: " + kSystem},
      {"engine/display/map.cpp", "#include <sys/mman.h>\n", "engine/display/map.cpp:1 -> <sys/mman.h>: " + kSystem},
      {"game/sound.h", "#include <SDL.h>\n", "game/sound.h:1 -> <SDL.h>: " + kSystem},
  };
  ExpectEachRefusedAlone(cases);
}

// A floor that includes the files directly in its folder climbs above every
// floor; a '..', a macro or a directive other than #include (#include_next
// goes on to the next include folder's header of that name) names a header
// the rules cannot see. Each is refused wherever it stands.
TEST(IncludeCheck, NoFloorIncludesItsFoldersOwnFilesAndEveryPathIsWrittenOut) {
  const std::string kAbove = "the files directly in engine/ stand above every floor of engine/ (floors inside engine/)";
  const std::string kDots = "an include path holds no '..': a project header is named by path from the repository root";
  const std::string kMacro = "an include names its header in quotes or angle brackets, never through a macro";
  const auto other = [](const std::string& directive) {
    return "only #include includes a header; #" + directive + " reaches one the rules cannot see";
  };
  const RefusedInclude cases[] = {
      {"engine/runtime/tick.cpp", "#include \"engine/engine_entry.h\"\n",
       "engine/runtime/tick.cpp:1 -> engine/engine_entry.h: " + kAbove},
      {"engine/shell/deep/run.cpp", "#include \"engine/engine_entry.h\"\n",
       "engine/shell/deep/run.cpp:1 -> engine/engine_entry.h: " + kAbove},
      {"engine/shell/run.cpp", "#include \"engine/runtime/../shell/app.h\"\n",
       "engine/shell/run.cpp:1 -> engine/runtime/../shell/app.h: " + kDots},
      {"engine/engine_entry.cpp", "#include \"../game/game.h\"\n",
       "engine/engine_entry.cpp:1 -> ../game/game.h: " + kDots},
      {"host/base/file.cpp", "#include <../sys/mman.h>\n", "host/base/file.cpp:1 -> <../sys/mman.h>: " + kDots},
      {"engine/shell/run.cpp", "#define APP \"engine/shell/app.h\"\n#include APP\n",
       "engine/shell/run.cpp:2 -> APP: " + kMacro},
      {"host/fonts/glyphs.cpp", "#include <ft2build.h>\n  #  include FT_FREETYPE_H\n",
       "host/fonts/glyphs.cpp:2 -> FT_FREETYPE_H: " + kMacro},
      {"engine/shell/run.cpp", "#include_next <vector>\n",
       "engine/shell/run.cpp:1 -> <vector>: " + other("include_next")},
      {"host/base/file.cpp", "#include <unistd.h>\n  #  include_next \"host/base/types.h\"\n",
       "host/base/file.cpp:2 -> \"host/base/types.h\": " + other("include_next")},
      {"game/game.cpp", "#import \"game/game.h\"\n", "game/game.cpp:1 -> \"game/game.h\": " + other("import")},
  };
  ExpectEachRefusedAlone(cases);
}

// Each document here misstates the rules; the check must stop on it (status
// 2), not pass the tree.
TEST(IncludeCheck, ADocumentItCannotReadAsRulesIsAnError) {
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string document = kTable + kEngineFloors;
  struct Case {
    const char* what;
    std::string document;
  };
  const Case cases[] = {
      {"no table", replaced(document, "## Folders and what may call what", "## Folders")},
      {"no 'may use' column", replaced(document, "| may use |\n", "| uses |\n")},
      {"no separator row", replaced(document, "|---|---|---|---|\n", "")},
      {"a row short of a cell", replaced(document, "| the game | `engine`", "| `engine`")},
      {"a folder not in backticks", replaced(document, "| `game/` |", "| game/ |")},
      {"a 'may use' in words", replaced(document, "`common` (formatter), `host`", "common and host")},
      {"a source folder without a row",
       replaced(document, "| `jpeglib/` | `jpeglib` | the codec | `common`, `host` |\n", "")},
      {"a used folder without a row",
       replaced(document, "`engine`, `common`, `host` |\n| `platform", "`engine`, `lua` |\n| `platform")},
      {"two rows of one folder", replaced(document, "anything |\n", "anything |\n| `game/` | | again | anything |\n")},
      {"floors without a block", replaced(document, "```\nfloors", "floors")},
      {"a block without its first line", replaced(document, "floors of engine/, lowest first", "floors of engine/")},
      {"a floor with two spaces", replaced(document, "archive display", "archive  display")},
      {"a sub-folder on no floor", replaced(document, "archive display\n", "archive\n")},
      {"a floor naming no folder", replaced(document, "shell\n", "shell\nsound\n")},
      {"a folder on two floors", replaced(document, "shell\n", "shell runtime\n")},
      {"floors of no source folder", replaced(document, "inside engine/", "inside docs/")},
      {"an unclosed block", document.substr(0, document.size() - 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir tree("include_check");
    WriteAllowedTree(tree, c.document);
    const Check check = RunCheck(tree);
    EXPECT_EQ(check.status, 2) << check.output;
    EXPECT_NE(check.output.find("docs/architecture.md:"), std::string::npos) << check.output;
  }
}

}  // namespace
