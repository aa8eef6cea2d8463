// A game over a test picture archive for the extras screens, with the
// virtual clock, input words set directly and pictures of known design sizes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pictures/rbp_format.h"
#include "engine/runtime/input_state.h"
#include "engine/runtime/scene_state.h"
#include "game/screens/extras/cg_gallery_screen.h"
#include "game/screens/extras/extra_pictures_screen.h"
#include "game/screens/extras/extras_frame.h"
#include "game/screens/extras/extras_words.h"
#include "game/screens/extras/music_room_screen.h"
#include "game/screens/extras/recollection_screen.h"
#include "host/time/time_api.h"
#include "tests/support/archive_game_fixture.h"
#include "tests/support/flat_rbp.h"

// A flat picture of a design size, drawn at the 640 x 480 screen's scale.
inline std::vector<std::uint8_t> Flat(std::int16_t designW, std::int16_t designH) {
  return GreyRbp(static_cast<std::uint32_t>(designW) * 4 / 5, static_cast<std::uint32_t>(designH) * 4 / 5, designW,
                 designH);
}

class ExtrasTest : public ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    std::vector<MlzEntrySource> pictures;
    auto add = [&](const std::string& name, std::int16_t w, std::int16_t h) {
      pictures.push_back({name + ".rbp", Flat(w, h), true});
    };
    for (const char* base : {"base_ex_ED", "base_ex_LA", "base_ex_Etc"}) add(base, 800, 600);
    for (const char* sheet : {"extra_sum1-1", "extra_sum1-2", "extra_sum2-1", "extra_sum2-2", "extra_sum3-1"}) {
      add(sheet, 480, 360);
    }
    add("OMAKE_PARTS", 710, 444);
    add("1-01", 1600, 600);
    add("1-03", 800, 600);
    for (const char* name : {"1-04-01", "1-04-02", "1-04-03", "1-04-04"}) add(name, 800, 600);
    // "1-02-02" is missing from the archive.
    add("1-02-01", 800, 600);
    add("1-02-03", 800, 600);
    add("base_pic", 800, 600);
    add("base_music", 800, 600);
    add("parts_music", 672, 999);
    for (int tab = 1; tab <= 6; ++tab) add("chara_change_pic_chara0" + std::to_string(tab), 440, 544);
    for (const char* sheet : {"cg_sum1-1", "cg_sum1-2", "cg_sum6-4"}) add(sheet, 480, 360);
    for (const char* name : {"EVC003b-2", "EVC003b-4", "EDY-3"}) add(name, 800, 600);
    add("base_mem", 800, 600);
    for (int tab = 1; tab <= 6; ++tab) {
      add("chara_change_mem_chara0" + std::to_string(tab), 440, 544);
      add("scene_sum" + std::to_string(tab) + "-1", 480, 360);
    }
    UsePictures(pictures);
  }

  // What the frame tick does to the opening snapshot at the clock's time.
  void StepOpeningEffect() {
    if (CSpritePart* snapshot = Sprite(0)) snapshot->StepEffect();
  }
  void Press(std::size_t action) {
    engine->input.words[action] = 1;
    Frame();
    engine->input.words[action] = 0;
  }
  // A tap at a design point.
  void TapDesign(std::int32_t x, std::int32_t y) {
    engine->input[INPUT_STYLUS_X] = static_cast<std::uint32_t>(x * 640 / 800);
    engine->input[INPUT_STYLUS_Y] = static_cast<std::uint32_t>(y * 480 / 600);
    Press(INPUT_TAP);
  }
  void TapCell(std::uint32_t k) {
    TapDesign(20 + 131 * static_cast<std::int32_t>(k % 4) + 60, 67 + 97 * static_cast<std::int32_t>(k / 4) + 45);
  }
  // Through the opening to the cursor step of a screen on a category and page.
  void Open(std::uint32_t category, std::uint32_t page, std::uint32_t scene = SCENE_EXTRA_PICTURES) {
    game->extras->category = category;
    game->extras->page = page;
    game->SetSceneState(scene, 0);
    HostClockSetVirtualNow(1000);
    Frame();
    HostClockSetVirtualNow(1600);
    StepOpeningEffect();
    Frame();
    ASSERT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_CURSOR));
  }
  void OpenCell(std::uint32_t k) {
    TapCell(k);
    TapCell(k);
    ASSERT_EQ(Sub(), static_cast<std::uint32_t>(EXTRAS_VIEWER_LOAD));
    Frame();
  }
};
