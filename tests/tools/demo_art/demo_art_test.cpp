// The demo game's art program: every picture the engine or the scripts name
// is drawn in both picture sets, at least as large as the engine reads from
// it and listed for the picture maker; thumbnails and the title's ending
// pictures show what the game opens there; every highlight is plainly seen;
// movie frames come at their size and count; two runs give the same bytes.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/scoped_temp_dir.h"
#include "tools/rbp_make/png_picture.h"

namespace {

const std::string kSourceDir = std::string(NOVEL_TEST_DATA_DIR) + "/../..";
// The distribution's interpreter, the one its cairo package serves.
const std::string kPython = "/usr/bin/python3";

// Smallest device sizes the engine cuts from each picture: the whole picture
// or the far edges of its source rectangles, converted for each screen.
struct MinimumSize {
  const char* name;
  std::uint32_t width640, height640;
  std::uint32_t width320, height320;
};
constexpr MinimumSize kMinimums[] = {
    {"brand_BG", 640, 480, 320, 240},
    {"start_base_A", 640, 480, 320, 240},
    {"start_base_B", 640, 480, 320, 240},
    {"start_base_C", 640, 480, 320, 240},
    {"TITLE_PARTS", 1068, 576, 534, 288},
    {"M_frame_NVL", 640, 480, 320, 240},
    {"M_frame_A", 640, 136, 320, 68},
    {"M_frame_B", 640, 136, 320, 68},
    {"M_frame_C", 640, 136, 320, 68},
    {"M_frame_name", 294, 39, 147, 19},
    {"WIN_PARTS", 723, 338, 361, 169},
    {"SELECT_BASE", 640, 216, 320, 108},
    {"data_base_save", 640, 480, 320, 240},
    {"data_base_load", 640, 480, 320, 240},
    {"data_parts", 448, 333, 224, 166},
    {"LOG_BASE", 640, 480, 320, 240},
    {"LOG_PARTS", 32, 250, 16, 125},
    {"sys_base", 640, 480, 320, 240},
    {"sys_parts", 153, 293, 76, 146},
    {"OMAKE_PARTS", 567, 355, 283, 177},
    {"base_ex_ED", 640, 480, 320, 240},
    {"base_ex_LA", 640, 480, 320, 240},
    {"base_ex_Etc", 640, 480, 320, 240},
    {"extra_sum1-1", 384, 288, 192, 144},
    {"extra_sum1-2", 384, 288, 192, 144},
    {"extra_sum2-1", 384, 288, 192, 144},
    {"extra_sum2-2", 384, 288, 192, 144},
    {"extra_sum3-1", 384, 288, 192, 144},
    {"base_pic", 640, 480, 320, 240},
    {"chara_change_pic_chara01", 352, 435, 176, 217},
    {"chara_change_pic_chara06", 352, 435, 176, 217},
    {"cg_sum1-1", 384, 288, 192, 144},
    {"cg_sum5-2", 384, 288, 192, 144},
    {"cg_sum6-4", 384, 288, 192, 144},
    {"base_music", 640, 480, 320, 240},
    {"parts_music", 537, 798, 268, 399},
    {"base_mem", 640, 480, 320, 240},
    {"chara_change_mem_chara01", 352, 435, 176, 217},
    {"chara_change_mem_chara06", 352, 435, 176, 217},
    {"scene_sum1-1", 384, 288, 192, 144},
    {"scene_sum6-1", 384, 288, 192, 144},
    // Pictures the scripts choose: backgrounds and event pictures cover the
    // screen, the scrolled one is twice as wide.
    {"bg_room", 640, 480, 320, 240},
    {"bg_wide", 1280, 480, 640, 240},
    {"bg_observatory", 640, 480, 320, 240},
    {"EVC002b", 640, 480, 320, 240},
    {"EVY002-1", 640, 480, 320, 240},
    {"EVY002-2", 640, 480, 320, 240},
    {"EDY-1", 640, 480, 320, 240},
    {"EDR-1", 640, 480, 320, 240},
    {"CG160-1", 640, 480, 320, 240},
};

struct PictureSet {
  const char* folder;
  std::uint32_t width, height;
};
constexpr PictureSet kSets[] = {{"640x480", 640, 480}, {"320x240", 320, 240}};

// One line of a set's pictures.txt.
struct ListedPicture {
  std::string name;
  std::uint32_t kind = 0, designWidth = 0, designHeight = 0;
  std::string archive;
};

std::string TextOf(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class DemoArt : public ::testing::Test {
 protected:
  // Runs the art program into folder; its exit status (output in a log).
  int Draw(const std::string& folder) const {
    const std::string command = kPython + " " + kSourceDir + "/tools/demo_art/demo_art.py " + dir_.HostPath(folder) +
                                " > " + dir_.HostPath(folder + ".log") + " 2>&1";
    return std::system(command.c_str());
  }

  // Writes the frames of one movie into folder.
  int DrawMovie(const std::string& name, const std::string& folder) const {
    const std::string command = kPython + " " + kSourceDir + "/tools/demo_art/demo_art.py --movie " + name + " " +
                                dir_.HostPath(folder) + " > " + dir_.HostPath(folder + ".log") + " 2>&1";
    return std::system(command.c_str());
  }

  std::string LogOf(const std::string& folder) const { return TextOf(dir_.HostPath(folder + ".log")); }

  // The listing of one set; a malformed line fails the test.
  std::vector<ListedPicture> ReadListing(const std::string& folder) const {
    std::vector<ListedPicture> listing;
    std::istringstream lines(TextOf(dir_.HostPath(folder + "/pictures.txt")));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      ListedPicture picture;
      std::string extra;
      const bool parsed = static_cast<bool>(fields >> picture.name >> picture.kind >> picture.designWidth >>
                                            picture.designHeight >> picture.archive);
      EXPECT_TRUE(parsed && !(fields >> extra)) << folder << ": \"" << line << "\"";
      listing.push_back(picture);
    }
    return listing;
  }

  SourcePicture ReadPicture(const std::string& relative) const {
    SourcePicture picture;
    std::string error;
    EXPECT_TRUE(ReadPngPicture(dir_.HostPath(relative), picture, error)) << relative << ": " << error;
    return picture;
  }

  ScopedTempDir dir_{"novel_demo_art_"};
};

TEST_F(DemoArt, DrawsEveryEngineNamedPictureAtLeastItsMinimumInBothSets) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  for (const MinimumSize& minimum : kMinimums) {
    struct Set {
      const char* folder;
      std::uint32_t width, height;
    };
    for (const Set set :
         {Set{"640x480", minimum.width640, minimum.height640}, Set{"320x240", minimum.width320, minimum.height320}}) {
      SourcePicture picture;
      std::string error;
      const std::string path = dir_.HostPath(std::string("art/") + set.folder + "/" + minimum.name + ".png");
      ASSERT_TRUE(ReadPngPicture(path, picture, error)) << path << ": " << error;
      EXPECT_GE(picture.width, set.width) << set.folder << " " << minimum.name;
      EXPECT_GE(picture.height, set.height) << set.folder << " " << minimum.name;
    }
  }
}

// Pixels at the edges of pieces on sheets with alpha: a position and a size
// truncate each on its own, so neighbouring pieces may leave a one-pixel gap
// that rounding, or converting the far edge, would fill.
struct EdgeProbe {
  const char* picture;  // under the drawing folder
  std::uint32_t x, y;
  bool covered;
};
constexpr EdgeProbe kEdgeProbes[] = {
    // Bar highlights 96 design units apart: at 640, cell 1 ends at 151 and
    // cell 2 starts at 153; at 320, cell 2 ends at 113 and cell 3 starts at 115.
    {"640x480/WIN_PARTS", 151, 10, true},
    {"640x480/WIN_PARTS", 152, 10, false},
    {"640x480/WIN_PARTS", 153, 10, true},
    {"320x240/WIN_PARTS", 113, 5, true},
    {"320x240/WIN_PARTS", 114, 5, false},
    {"320x240/WIN_PARTS", 115, 5, true},
    // Page tabs and their highlights, 50 design units apart down the sheet.
    {"640x480/data_parts", 5, 184, true},
    {"640x480/data_parts", 5, 185, false},
    {"640x480/data_parts", 5, 186, true},
    {"320x240/data_parts", 5, 91, true},
    {"320x240/data_parts", 5, 92, false},
    {"320x240/data_parts", 5, 93, true},
};

TEST_F(DemoArt, PiecesLieAtTheRectanglesTheEngineCuts) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  for (const EdgeProbe& probe : kEdgeProbes) {
    SourcePicture picture;
    std::string error;
    ASSERT_TRUE(ReadPngPicture(dir_.HostPath(std::string("art/") + probe.picture + ".png"), picture, error)) << error;
    const std::uint8_t alpha = picture.rgba[4 * (std::size_t{probe.y} * picture.width + probe.x) + 3];
    EXPECT_EQ(alpha != 0, probe.covered) << probe.picture << " " << probe.x << "," << probe.y;
  }
}

TEST_F(DemoArt, TwoRunsGiveTheSameBytes) {
  ASSERT_EQ(Draw("first"), 0) << LogOf("first");
  ASSERT_EQ(Draw("second"), 0) << LogOf("second");
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.HostPath("first"))) {
    if (!entry.is_regular_file()) continue;
    const std::filesystem::path relative = std::filesystem::relative(entry.path(), dir_.HostPath("first"));
    const std::string twin = (std::filesystem::path(dir_.HostPath("second")) / relative).string();
    ASSERT_TRUE(std::filesystem::exists(twin)) << relative;
    EXPECT_EQ(ReadFileBytes(entry.path().string()), ReadFileBytes(twin)) << relative;
    ++files;
  }
  // 64 engine-named pictures, 74 extra pictures, 16 the scripts choose and
  // the list of them, in each of the two sets.
  EXPECT_EQ(files, 2u * (64u + 74u + 16u + 1u));
}

// The picture maker converts exactly what the listing says: every PNG has one
// line, at the size the engine cuts for its design size, and its kind matches
// whether the picture keeps alpha.
TEST_F(DemoArt, ListingDescribesEveryPictureDrawn) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  for (const PictureSet& set : kSets) {
    const std::string folder = std::string("art/") + set.folder;
    const std::vector<ListedPicture> listing = ReadListing(folder);
    std::set<std::string> names;
    std::set<std::uint32_t> kinds;
    for (const ListedPicture& listed : listing) {
      SCOPED_TRACE(std::string(set.folder) + " " + listed.name);
      EXPECT_TRUE(names.insert(listed.name).second) << "listed twice";
      // The archive entry adds ".rbp" and holds 31 bytes.
      EXPECT_LE(listed.name.size(), 27u);
      EXPECT_TRUE(listed.archive == "pict" || listed.archive == "pict2");
      kinds.insert(listed.kind);
      const SourcePicture picture = ReadPicture(folder + "/" + listed.name + ".png");
      EXPECT_EQ(picture.width, listed.designWidth * set.width / 800);
      EXPECT_EQ(picture.height, listed.designHeight * set.height / 600);
      std::size_t seeThrough = 0;
      for (std::size_t i = 3; i < picture.rgba.size(); i += 4) seeThrough += picture.rgba[i] != 255;
      if (listed.kind == 1 || listed.kind == 32) {
        EXPECT_GT(seeThrough, 0u) << "kind with alpha but nothing shows through";
      } else {
        EXPECT_TRUE(listed.kind == 13 || listed.kind == 30) << listed.kind;
        EXPECT_EQ(seeThrough, 0u) << "opaque kind would lose the picture's alpha";
      }
    }
    std::size_t pngs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.HostPath(folder)))
      pngs += entry.path().extension() == ".png";
    EXPECT_EQ(pngs, listing.size()) << set.folder;
    // Every picture loader of the engine gets a picture to read.
    EXPECT_EQ(kinds, (std::set<std::uint32_t>{1, 13, 30, 32})) << set.folder;
  }
}

// Where the scripts' pictures go: characters into the second archive, the
// rest into the first (the engine looks there first for each).
TEST_F(DemoArt, ScenarioPicturesGoToTheirArchives) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  const std::map<std::string, std::string> expected = {
      {"bg_room", "pict"},     {"bg_wide", "pict"},  {"bg_observatory", "pict"}, {"rule01", "pict"},
      {"EVC002b", "pict"},     {"EVY002-1", "pict"}, {"EVY002-2", "pict"},       {"EDY-1", "pict"},
      {"EDR-1", "pict"},       {"CG160-1", "pict"},  {"chr_a", "pict2"},         {"chr_b", "pict2"},
      {"chr_c", "pict2"},      {"chr_d", "pict2"},   {"chr_e", "pict2"},         {"chr_f", "pict2"},
      {"TITLE_PARTS", "pict"}, {"1-01", "pict"},
  };
  for (const PictureSet& set : kSets) {
    std::map<std::string, std::string> found;
    for (const ListedPicture& listed : ReadListing(std::string("art/") + set.folder))
      if (expected.count(listed.name)) found[listed.name] = listed.archive;
    EXPECT_EQ(found, expected) << set.folder;
  }
}

// The wipe's rule is read straight into a screen-sized order: exactly the
// screen, kind 30, and an order of many levels in the green channel, the
// centre (high green) turning before the corners.
TEST_F(DemoArt, RulePictureIsAScreenSizedGradedOrder) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  for (const PictureSet& set : kSets) {
    SCOPED_TRACE(set.folder);
    const std::string folder = std::string("art/") + set.folder;
    bool listed = false;
    for (const ListedPicture& picture : ReadListing(folder)) {
      if (picture.name != "rule01") continue;
      listed = true;
      EXPECT_EQ(picture.kind, 30u);
    }
    EXPECT_TRUE(listed);
    const SourcePicture rule = ReadPicture(folder + "/rule01.png");
    ASSERT_EQ(rule.width, set.width);
    ASSERT_EQ(rule.height, set.height);
    auto green = [&](std::uint32_t x, std::uint32_t y) { return rule.rgba[4 * (std::size_t{y} * rule.width + x) + 1]; };
    EXPECT_GT(green(set.width / 2, set.height / 2), 240);
    EXPECT_LT(green(0, 0), 16);
    EXPECT_LT(green(set.width - 1, set.height - 1), 16);
    std::set<int> levels;
    for (std::size_t i = 1; i < rule.rgba.size(); i += 4) levels.insert(rule.rgba[i] >> 2);
    EXPECT_GE(levels.size(), 60u) << "the wipe needs most of the 64 green levels to run smoothly";
  }
}

// A rectangle in design units (800 x 600).
struct DesignRect {
  std::uint32_t x, y, w, h;
};

// The pixels of one picture of a set, read in design units as the engine
// converts them.
class SetPicture {
 public:
  SetPicture(const SourcePicture& picture, const PictureSet& set) : picture_(picture), set_(set) {}

  std::uint32_t X(std::uint32_t design) const { return design * set_.width / 800; }
  std::uint32_t Y(std::uint32_t design) const { return design * set_.height / 600; }

  // White lettering or outline: bright and mostly opaque.
  bool IsWhite(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &picture_.rgba[4 * (std::size_t{y} * picture_.width + x)];
    return p[0] >= 200 && p[1] >= 200 && p[2] >= 200 && p[3] >= 128;
  }

  // Device rows y0 to y1 (excluded) of design column x that are white.
  std::size_t WhiteRowsAt(std::uint32_t x, std::uint32_t y0, std::uint32_t y1) const {
    std::size_t white = 0;
    for (std::uint32_t y = y0; y < y1; ++y) white += IsWhite(X(x), y);
    return white;
  }

  // White pixels inside a design rectangle.
  std::size_t WhiteIn(const DesignRect& r) const {
    std::size_t white = 0;
    for (std::uint32_t y = Y(r.y); y < std::min(Y(r.y + r.h), picture_.height); ++y)
      for (std::uint32_t x = X(r.x); x < std::min(X(r.x + r.w), picture_.width); ++x) white += IsWhite(x, y);
    return white;
  }

  // How wide the white inside a piece runs, its 2-pixel edge left out.
  std::uint32_t WhiteSpanInside(const DesignRect& r) const {
    std::uint32_t left = picture_.width, right = 0;
    for (std::uint32_t y = Y(r.y) + 2; y + 2 < Y(r.y) + Y(r.h); ++y)
      for (std::uint32_t x = X(r.x) + 2; x + 2 < X(r.x) + X(r.w); ++x)
        if (IsWhite(x, y)) left = std::min(left, x), right = std::max(right, x + 1);
    return right > left ? right - left : 0;
  }

  // How many rows the tallest line of white inside a piece runs (its
  // 2-pixel edge left out): the letter height of a word, line by line.
  std::uint32_t TallestWhiteLine(const DesignRect& r) const {
    std::uint32_t tallest = 0, run = 0;
    for (std::uint32_t y = Y(r.y) + 2; y + 2 < Y(r.y) + Y(r.h); ++y) {
      bool white = false;
      for (std::uint32_t x = X(r.x) + 2; x + 2 < X(r.x) + X(r.w); ++x) white = white || IsWhite(x, y);
      run = white ? run + 1 : 0;
      tallest = std::max(tallest, run);
    }
    return tallest;
  }

  std::uint8_t Alpha(std::uint32_t x, std::uint32_t y) const {
    return picture_.rgba[4 * (std::size_t{y} * picture_.width + x) + 3];
  }

 private:
  const SourcePicture& picture_;
  const PictureSet& set_;
};

// The mean colour of a block of device pixels.
std::array<double, 3> MeanColour(const SourcePicture& picture, std::uint32_t x0, std::uint32_t y0, std::uint32_t w,
                                 std::uint32_t h) {
  std::array<double, 3> sum{};
  for (std::uint32_t y = y0; y < y0 + h; ++y)
    for (std::uint32_t x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += picture.rgba[4 * (std::size_t{y} * picture.width + x) + c];
  for (double& channel : sum) channel /= static_cast<double>(w) * h;
  return sum;
}

// The backlog writes each of its five rows (110 units apart) as a speaker
// line at 22 units below the row's top and three text lines at 48, 74 and
// 100, 22 units high, their letters filling about the top 20 units: every
// row's box, its outline, holds all four lines.
TEST_F(DemoArt, BacklogRowsHoldTheSpeakerAndThreeLines) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  for (const PictureSet& set : kSets) {
    const SourcePicture log = ReadPicture(std::string("art/") + set.folder + "/LOG_BASE.png");
    const SetPicture picture(log, set);
    for (std::uint32_t row = 0; row < 5; ++row) {
      SCOPED_TRACE(std::string(set.folder) + " row " + std::to_string(row));
      const std::uint32_t top = 110 * row;
      constexpr std::uint32_t kColumn = 400;
      EXPECT_GT(picture.WhiteRowsAt(kColumn, picture.Y(top), picture.Y(top + 22)), 0u) << "no edge above the speaker";
      EXPECT_EQ(picture.WhiteRowsAt(kColumn, picture.Y(top + 22), picture.Y(top + 120)), 0u)
          << "an edge crosses the lines";
      EXPECT_GT(picture.WhiteRowsAt(kColumn, picture.Y(top + 120), picture.Y(top + 126)), 0u)
          << "no edge below the third line";
    }
  }
}

// Title variant 1's ending pictures: where the title lays each and where
// "TITLE_PARTS" holds it (design units), and the scene it shows, the
// picture its ending opens on.
struct EndingPicture {
  DesignRect at, source;
  const char* scene;
};
constexpr EndingPicture kEndingPictures[] = {
    {{264, 97, 448, 503}, {0, 0, 448, 503}, "EDY-1"},
    {{647, 249, 160, 351}, {920, 0, 160, 351}, "EDR-1"},
    {{288, 12, 256, 371}, {1080, 0, 256, 371}, "bg_observatory"},
    {{488, 0, 320, 329}, {448, 0, 320, 329}, "EVC002b"},
    {{654, 0, 152, 329}, {768, 0, 152, 329}, "bg_wide"},
};

// Title variant 1 lays the ending pictures over its background at fixed
// places; the background's lettering (the game's title, the menu) keeps
// clear of all five, so whichever endings were seen the title reads.
TEST_F(DemoArt, TitleLetteringKeepsClearOfTheEndingPictures) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  for (const PictureSet& set : kSets) {
    SCOPED_TRACE(set.folder);
    const SourcePicture base = ReadPicture(std::string("art/") + set.folder + "/start_base_B.png");
    const SetPicture picture(base, set);
    for (const EndingPicture& ending : kEndingPictures) EXPECT_EQ(picture.WhiteIn(ending.at), 0u) << ending.scene;
    // The title, left of them and above the menu.
    EXPECT_GT(picture.WhiteIn({0, 0, 264, 300}), 0u);
  }
}

// Each ending picture is its ending's scene, not a name on a figure: an
// oval of the scene scaled to fill its place, its middle kept, so blocks
// round the middle have about the colours of the same spots of the scene;
// outside the oval the sheet is clear.
TEST_F(DemoArt, TitleEndingPicturesShowTheirScenes) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  for (const PictureSet& set : kSets) {
    const SourcePicture parts = ReadPicture(std::string("art/") + set.folder + "/TITLE_PARTS.png");
    const SetPicture sheet(parts, set);
    for (const EndingPicture& ending : kEndingPictures) {
      SCOPED_TRACE(std::string(set.folder) + " " + ending.scene);
      const SourcePicture scene = ReadPicture(std::string("art/") + set.folder + "/" + ending.scene + ".png");
      const DesignRect& source = ending.source;
      const double left = sheet.X(source.x), top = sheet.Y(source.y);
      const double width = sheet.X(source.w), height = sheet.Y(source.h);
      const double factor = std::max(width / scene.width, height / scene.height);
      // Four blocks round the middle, each an eighth of the place across.
      const std::uint32_t blockWidth = static_cast<std::uint32_t>(width / 8);
      const std::uint32_t blockHeight = static_cast<std::uint32_t>(height / 8);
      for (const auto& [dx, dy] : {std::pair{-1, -1}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, 0}}) {
        const double u = width / 2 + dx * static_cast<double>(blockWidth);
        const double v = height / 2 + dy * static_cast<double>(blockHeight);
        const auto shown = MeanColour(parts, static_cast<std::uint32_t>(left + u), static_cast<std::uint32_t>(top + v),
                                      blockWidth, blockHeight);
        const auto meant = MeanColour(scene, static_cast<std::uint32_t>((u - width / 2) / factor + scene.width / 2.0),
                                      static_cast<std::uint32_t>((v - height / 2) / factor + scene.height / 2.0),
                                      static_cast<std::uint32_t>(blockWidth / factor),
                                      static_cast<std::uint32_t>(blockHeight / factor));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], meant[c], 24.0) << "block " << dx << ", " << dy;
      }
      const auto right = static_cast<std::uint32_t>(left + width) - 1,
                 bottom = static_cast<std::uint32_t>(top + height) - 1;
      for (const auto& [x, y] : {std::pair{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top)},
                                 std::pair{right, static_cast<std::uint32_t>(top)},
                                 std::pair{static_cast<std::uint32_t>(left), bottom}, std::pair{right, bottom}}) {
        EXPECT_EQ(sheet.Alpha(x, y), 0) << "corner " << x << ", " << y;
      }
    }
  }
}

// The system screen lays its toggles' chosen state and three fixed bars
// from "sys_parts": each says what it is in words, the chosen state's mark
// beside the choice's name (a lone mark would hide that name). The knob is
// drawn as a slider's handle, rounded (its corners clear), not as a square.
// The two knobs the screen lays at fixed places (left) stand, like every
// slider's knob, on a track of the sliders' colour, with words beside them:
// a key to the sliders, one knob at its track's low end, one at its high
// end. The three buttons' words have one letter height, "タイトル" on two
// lines. At 640 x 480 only: the 320 x 240 letters are a few pixels high,
// too blurred to measure.
TEST_F(DemoArt, SystemScreenPartsSayWhatTheyAre) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  const PictureSet& set = kSets[0];
  const SourcePicture parts = ReadPicture(std::string("art/") + set.folder + "/sys_parts.png");
  const SetPicture sheet(parts, set);
  constexpr DesignRect kWordedParts[] = {
      {0, 0, 128, 21},  {0, 21, 128, 21},  {0, 105, 128, 21}, {0, 126, 128, 21},  // chosen states
      {0, 42, 128, 21}, {0, 147, 128, 21}, {0, 189, 128, 21},                     // fixed bars
  };
  for (const DesignRect& part : kWordedParts) {
    // A lone mark is about as wide as the part is high; a word runs wider.
    EXPECT_GT(sheet.WhiteSpanInside(part), sheet.Y(part.h) * 3 / 2) << "sys_parts at y " << part.y;
  }
  const SourcePicture base = ReadPicture(std::string("art/") + set.folder + "/sys_base.png");
  const SetPicture screen(base, set);
  // Inside the music track, clear of its outline.
  const auto track = MeanColour(base, screen.X(644), screen.Y(162), screen.X(8), screen.Y(16));
  struct FixedKnob {
    std::uint32_t y;
    DesignRect words;  // where its track's end is named
  };
  for (const FixedKnob& knob : {FixedKnob{170, {110, 170, 92, 24}}, FixedKnob{254, {226, 254, 76, 24}}}) {
    const auto under = MeanColour(base, screen.X(210), screen.Y(knob.y + 4), screen.X(8), screen.Y(16));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(under[c], track[c], 8.0) << "under the knob at y " << knob.y;
    EXPECT_GT(screen.WhiteSpanInside(knob.words), screen.Y(24)) << "beside the knob at y " << knob.y;
  }
  const std::uint32_t knobLeft = 0, knobTop = sheet.Y(343), knobRight = sheet.X(16) - 1,
                      knobBottom = sheet.Y(343 + 24) - 1;
  for (const auto& [x, y] : {std::pair{knobLeft, knobTop}, std::pair{knobRight, knobTop},
                             std::pair{knobLeft, knobBottom}, std::pair{knobRight, knobBottom}}) {
    EXPECT_EQ(sheet.Alpha(x, y), 0) << "knob corner " << x << ", " << y;
  }
  EXPECT_EQ(sheet.Alpha(sheet.X(8), sheet.Y(343 + 12)), 255) << "knob middle";
  const std::uint32_t back = screen.TallestWhiteLine({508, 546, 64, 56});
  const std::uint32_t title = screen.TallestWhiteLine({572, 546, 64, 56});
  const std::uint32_t quit = screen.TallestWhiteLine({636, 546, 64, 56});
  EXPECT_GT(back, 10u);
  EXPECT_NEAR(static_cast<double>(title), back, back * 0.2) << "タイトル beside 戻る";
  EXPECT_NEAR(static_cast<double>(title), quit, quit * 0.2) << "タイトル beside 終了";
}

// Each thumbnail cell stands for what the screen opens there: the CG's
// first picture, the extra picture, the picture the recollection's script
// opens on, read from the game's own tables; cells without a record stay
// blank.
TEST_F(DemoArt, ThumbnailCellsShowWhatTheGameOpensThere) {
  struct Cell {
    const char* sheet;
    int cell;
    const char* picture;
  };
  constexpr Cell kCells[] = {
      {"cg_sum1-1", 0, "EVC002b"},     {"cg_sum1-1", 2, "EVY002-1"},   {"cg_sum1-2", 3, "EDY-1"},
      {"cg_sum2-2", 1, "EDR-1"},       {"cg_sum6-1", 0, "CG160-1"},    {"cg_sum1-2", 15, ""},
      {"cg_sum6-4", 11, "CG219-1"},    {"cg_sum6-4", 12, ""},          {"extra_sum1-1", 3, "1-04-01"},
      {"extra_sum1-2", 7, "1-24"},     {"extra_sum1-2", 8, ""},        {"extra_sum2-2", 15, "2-32"},
      {"extra_sum3-1", 0, "3-01-01"},  {"extra_sum3-1", 6, ""},        {"scene_sum1-1", 0, "EVY002-2"},
      {"scene_sum1-1", 14, "bg_room"}, {"scene_sum6-1", 0, "CG160-1"}, {"scene_sum1-1", 3, ""},
  };
  std::string script = "import sys\nsys.dont_write_bytecode = True\nsys.path.insert(0, '" + kSourceDir +
                       "/tools/demo_art')\nfrom table_labels import ThumbnailLabels\nlabels = ThumbnailLabels()\n";
  for (const Cell& cell : kCells)
    script += "print(labels.label('" + std::string(cell.sheet) + "', " + std::to_string(cell.cell) + "))\n";
  dir_.WriteFile("labels.py", script);
  const std::string command =
      kPython + " " + dir_.HostPath("labels.py") + " > " + dir_.HostPath("labels.txt") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << TextOf(dir_.HostPath("labels.txt"));
  std::istringstream printed(TextOf(dir_.HostPath("labels.txt")));
  for (const Cell& cell : kCells) {
    std::string label;
    ASSERT_TRUE(std::getline(printed, label)) << cell.sheet << " " << cell.cell;
    EXPECT_EQ(label, cell.picture) << cell.sheet << " " << cell.cell;
  }
}

// A thumbnail is its picture made small, not a name on a plate: cut into a
// grid of blocks, each block of the cell has about the colour of the same
// block of the full picture, in both sets.
TEST_F(DemoArt, ThumbnailsAreTheirPicturesMadeSmall) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  struct Thumbnail {
    const char* sheet;
    std::uint32_t column, row;  // the cell in the sheet's 4 x 4 grid
    const char* picture;
  };
  constexpr Thumbnail kThumbnails[] = {
      {"cg_sum1-1", 0, 0, "EVC002b"},
      {"cg_sum1-1", 2, 0, "EVY002-1"},
      {"scene_sum1-1", 0, 0, "EVY002-2"},
      {"extra_sum1-1", 1, 0, "1-02-01"},
  };
  constexpr std::uint32_t kBlocks = 4;
  for (const PictureSet& set : kSets) {
    for (const Thumbnail& thumbnail : kThumbnails) {
      SCOPED_TRACE(std::string(set.folder) + " " + thumbnail.sheet + " " + thumbnail.picture);
      const SourcePicture sheet = ReadPicture(std::string("art/") + set.folder + "/" + thumbnail.sheet + ".png");
      const SourcePicture picture = ReadPicture(std::string("art/") + set.folder + "/" + thumbnail.picture + ".png");
      const std::uint32_t cellWidth = 120 * set.width / 800, cellHeight = 90 * set.height / 600;
      for (std::uint32_t by = 0; by < kBlocks; ++by) {
        for (std::uint32_t bx = 0; bx < kBlocks; ++bx) {
          const auto small = MeanColour(sheet, 120 * thumbnail.column * set.width / 800 + bx * cellWidth / kBlocks,
                                        90 * thumbnail.row * set.height / 600 + by * cellHeight / kBlocks,
                                        cellWidth / kBlocks, cellHeight / kBlocks);
          const auto large = MeanColour(picture, bx * set.width / kBlocks, by * set.height / kBlocks,
                                        set.width / kBlocks, set.height / kBlocks);
          for (int c = 0; c < 3; ++c) EXPECT_NEAR(small[c], large[c], 24.0) << "block " << bx << ", " << by;
        }
      }
    }
  }
}

// The highlight check lays every highlight of the layout on the picture the
// screen lays it on and wants a share of its pixels plainly changed: the
// demo's art passes, and a highlight that only redraws what lies under it (a
// save row laid on itself) fails, named.
TEST_F(DemoArt, EveryHighlightDiffersPlainlyFromThePictureUnderIt) {
  ASSERT_EQ(Draw("art"), 0) << LogOf("art");
  const std::string check = kPython + " " + kSourceDir + "/tools/demo_art/highlight_check.py ";
  const std::string passing = check + dir_.HostPath("art") + " > " + dir_.HostPath("check.txt") + " 2>&1";
  EXPECT_EQ(std::system(passing.c_str()), 0) << TextOf(dir_.HostPath("check.txt"));

  dir_.WriteFile("unseen.json",
                 R"({"sheets": [{"names": ["data_base_save"], "design": [800, 600], "kind": 30, "pieces": [)"
                 R"({"rect": [120, 64, 560, 91], "label": "", "shows": "row",)"
                 R"( "over": {"sheet": "data_base_save", "at": [120, 64]}}]}]})");
  const std::string failing = check + "--layout " + dir_.HostPath("unseen.json") + " " + dir_.HostPath("art") + " > " +
                              dir_.HostPath("unseen.txt") + " 2>&1";
  const int status = std::system(failing.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = TextOf(dir_.HostPath("unseen.txt"));
  EXPECT_NE(said.find("640x480: data_base_save"), std::string::npos) << said;
  EXPECT_NE(said.find("320x240: data_base_save"), std::string::npos) << said;
}

// Movie frames are numbered from 0001, as many as the movie's length at 30
// frames a second, at its size, moving, and the same on a second run.
TEST_F(DemoArt, MovieFramesComeAtTheirSizeAndCount) {
  struct Movie {
    const char* name;
    std::uint32_t frames, width, height;
  };
  for (const Movie movie : {Movie{"sorabel_OP", 120, 320, 240}, Movie{"star_movie", 60, 640, 480}}) {
    SCOPED_TRACE(movie.name);
    const std::string first = std::string(movie.name) + "-1";
    const std::string second = std::string(movie.name) + "-2";
    ASSERT_EQ(DrawMovie(movie.name, first), 0) << LogOf(first);
    ASSERT_EQ(DrawMovie(movie.name, second), 0) << LogOf(second);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.HostPath(first))) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, movie.frames);
    char last[16];
    std::snprintf(last, sizeof last, "/%04u.png", movie.frames);
    for (const std::string& frame : {std::string("/0001.png"), std::string(last)}) {
      const SourcePicture picture = ReadPicture(first + frame);
      EXPECT_EQ(picture.width, movie.width) << frame;
      EXPECT_EQ(picture.height, movie.height) << frame;
      EXPECT_EQ(ReadFileBytes(dir_.HostPath(first + frame)), ReadFileBytes(dir_.HostPath(second + frame))) << frame;
    }
    EXPECT_NE(ReadPicture(first + "/0001.png").rgba, ReadPicture(first + "/0002.png").rgba) << "no motion";
  }
}

}  // namespace
