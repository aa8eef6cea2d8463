// Damaged ".rbp" files: every one must fail to load, leave the picture empty
// and read nothing outside the file (the sanitizer build checks the reads:
// files from a folder arrive in blocks of exactly their size).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "engine/pictures/picture_object.h"
#include "engine/pictures/rbp_format.h"
#include "tests/engine/pictures/picture_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes value little-endian at offset; callers keep offset + 4 within the file.
void Put32(Bytes& file, std::size_t offset, std::uint32_t value) { WriteLe32(file.data() + offset, value); }

std::uint32_t Get32(const Bytes& file, std::size_t offset) { return ReadLe32(file.data() + offset); }

// One named change to a good file; what labels every failure message so a failing damage can be
// told apart.
struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
};

// Takes the file by value and drops its last bytes; bytes must not exceed the file's size.
Bytes Truncated(Bytes file, std::size_t bytes) {
  file.resize(file.size() - bytes);
  return file;
}

// Built once as a function-local static; callers copy the list before removing or adding entries.
// The damage labels place width at 8, height at 12 and the data offset at 16.
const std::vector<Damage>& CommonDamage() {
  static const std::vector<Damage> damage = {
      {"cut by one byte", [](Bytes& f) { f = Truncated(f, 1); }},
      {"cut inside the header", [](Bytes& f) { f.resize(20); }},
      {"width doubled", [](Bytes& f) { Put32(f, 8, 2 * Get32(f, 8)); }},
      {"height one more", [](Bytes& f) { Put32(f, 12, Get32(f, 12) + 1); }},
      {"absurd width", [](Bytes& f) { Put32(f, 8, 0x7FFFFFFF); }},
      {"product wraps 32 bits",
       [](Bytes& f) {
         // 65536 x 65536 = 2^32, which is 0 in 32 bits, so a pixel count multiplied in 32 bits
         // would look tiny.
         Put32(f, 8, 65536);
         Put32(f, 12, 65536);
       }},
      {"zero height", [](Bytes& f) { Put32(f, 12, 0); }},
      {"data offset past the end", [](Bytes& f) { Put32(f, 16, 0xFFFFFFF0u); }},
  };
  return damage;
}

class RbpCorrupt : public PictureTest {
 protected:
  // Loads the undamaged file first, so a later failure can only come from the damage. Each damaged
  // copy goes into a fresh CImage, which must return 0 and keep no pixels, no alpha plane and the
  // empty kind. kind only labels the messages.
  void ExpectEveryDamageFails(const char* kind, const Bytes& good, const std::vector<Damage>& damage) {
    dir_.WriteFile("good.rbp", good);
    CImage control;
    ASSERT_EQ(control.LoadRbp("good", dir_.EnginePath("").c_str(), 0, nullptr, nullptr, nullptr), 1) << kind;
    for (const Damage& d : damage) {
      // A fresh copy per damage, so the changes never pile up.
      Bytes file = good;
      d.apply(file);
      dir_.WriteFile("bad.rbp", file);
      CImage image;
      EXPECT_EQ(image.LoadRbp("bad", dir_.EnginePath("").c_str(), 0, nullptr, nullptr, nullptr), 0)
          << kind << ": " << d.what;
      EXPECT_EQ(image.pixels, nullptr) << kind << ": " << d.what;
      EXPECT_EQ(image.alphaPlane, nullptr) << kind << ": " << d.what;
      EXPECT_EQ(image.pixelKind, kPixelKindEmpty) << kind << ": " << d.what;
    }
  }
};

TEST_F(RbpCorrupt, UncompressedKinds) {
  const SourcePicture picture = MakeGradientPicture(9, 5);
  for (const std::uint32_t kind : {kRbpKindRgb565Alpha, kRbpKindRgb565, kRbpKindGrey, kRbpKindPalette}) {
    std::vector<Damage> damage = CommonDamage();
    // This relies on the data-offset damage being the last entry of CommonDamage; reordering that
    // list would drop a different case here.
    if (kind == kRbpKindPalette) damage.erase(damage.end() - 1);  // the data offset is not used
    ExpectEveryDamageFails(std::to_string(kind).c_str(), BuildRbpFile(picture, {kind, 0, 0}), damage);
  }
}

TEST_F(RbpCorrupt, JbpKinds) {
  const int width = 36, height = 20;
  const Bytes record = MakeJbpRecord(width, height, 11);
  Bytes alpha(width * height);
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<std::uint8_t>(i * 7);

  std::vector<Damage> damage = CommonDamage();
  // Going by these labels, the record length sits at 28 and the alpha length at 32.
  damage.push_back({"header narrower than the record", [](Bytes& f) { Put32(f, 8, 20); }});
  damage.push_back({"header shorter than the record", [](Bytes& f) { Put32(f, 12, 4); }});
  damage.push_back({"header taller than the record", [](Bytes& f) { Put32(f, 12, 64); }});
  damage.push_back(
      {"record length past the end", [](Bytes& f) { Put32(f, 28, static_cast<std::uint32_t>(f.size())); }});
  damage.push_back(
      {"record length cut", [&](Bytes& f) { Put32(f, 28, static_cast<std::uint32_t>(record.size() / 2)); }});
  damage.push_back({"record length absurd", [](Bytes& f) { Put32(f, 28, 0xFFFFFFF0u); }});
  ExpectEveryDamageFails("30", BuildJbpRbpFile(record, width, height, nullptr, 0, 0), damage);

  // Added after the first run, so the file with an alpha plane meets every earlier damage as well
  // as these.
  damage.push_back({"alpha length past the end", [](Bytes& f) { Put32(f, 32, Get32(f, 32) + 1); }});
  damage.push_back({"alpha length absurd", [](Bytes& f) { Put32(f, 32, 0xFFFFFFF0u); }});
  damage.push_back({"alpha stream cut short", [](Bytes& f) {
                      // Halves the stored length and trims the file by the removed half, so header
                      // and file size agree while the packed stream ends early; a packed length of
                      // 301 becomes 150, and the file loses 151 bytes.
                      const std::uint32_t packed = Get32(f, 32);
                      Put32(f, 32, packed / 2);
                      f.resize(f.size() - (packed - packed / 2));
                    }});
  ExpectEveryDamageFails("32", BuildJbpRbpFile(record, width, height, alpha.data(), 0, 0), damage);
}

}  // namespace
