/*
 * Runs the music room. SetUp loads the screen's pictures and draws the background and the
 * now-playing label. Each RunFrame then lets the shared extras opening run until it hands over to
 * the cursor step. The cursor moves over a fixed ring of 31 positions, with the 27 track labels
 * first and four screen buttons after them. Activate either plays a track and moves the playing
 * label, or switches the scene. The chosen track is kept one-based in the extras words, with 0 for
 * none, so SetUp can redraw its label after any rebuild.
 */
#include "game/screens/extras/music_room_screen.h"

#include <array>
#include <cstdio>

#include "engine/runtime/scene_state.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "game/screens/extras/extras_frame.h"
#include "game/screens/screen_port.h"
#include "game/screens/screen_steps.h"
#include "game/sound/sound_commands.h"
#include "game/sprites/sprite_making.h"

namespace {

constexpr int kLabels = 12;       // picture: "parts_music"
constexpr int kPlayingPart = 20;  // the now-playing label
constexpr int kHighlightPart = 9;
constexpr std::int32_t kLabelW = 224;
constexpr std::int32_t kLabelH = 36;
constexpr std::int32_t kPlayingSourceX = 448;

constexpr std::uint32_t kGallery = 27;
constexpr std::uint32_t kOwnButton = 28;
constexpr std::uint32_t kRecollection = 29;
constexpr std::uint32_t kRingSize = 31;

// Labels run down in columns of ten, 240 apart and 37 high: track index 13 sits in column 1, row
// 3, at (280, 229).
std::int32_t LabelX(std::uint32_t i) { return 40 + 240 * static_cast<std::int32_t>(i / 10); }
std::int32_t LabelY(std::uint32_t i) { return 118 + 37 * static_cast<std::int32_t>(i % 10); }
// Label i is cut from y = 37 x i + 1 of the label picture, at x 0 for the plain label and at
// kPlayingSourceX for the playing one; index 13 reads from y 482.
std::int32_t LabelSourceY(std::uint32_t i) { return 37 * static_cast<std::int32_t>(i) + 1; }

std::array<RingPosition, kRingSize> MakeRing() {
  std::array<RingPosition, kRingSize> ring{};
  // Ring indexes 0..26 are the tracks, so a ring index is always the track number minus one.
  for (std::uint32_t i = 0; i < kMusicTracks; ++i) {
    ring[i] = {LabelX(i), LabelY(i), kLabelW,   kLabelH,   0,  LabelSourceY(i),
               kLabelW,   kLabelH,   LabelX(i), LabelY(i), 28, kLabels};
  }
  // Buttons 0..3 take ring positions 27..30: the gallery, this screen's own button, the
  // recollection, and a last one that Activate sends to the title.
  for (std::uint32_t b = 0; b < 4; ++b) {
    ring[kGallery + b] = ButtonRingPosition(b, kScreenButtonSourceY);
    ring[kGallery + b].priority = 28;
  }
  return ring;
}
const std::array<RingPosition, kRingSize> kRing = MakeRing();

}  // namespace

void CMusicRoomScreen::SetUp() {
  CGameEngine& engine = game_.Engine();
  // Everything left by the previous screen is freed before this screen's three pictures load.
  FreeAllPartSlots(engine);
  engine.pictureSlots.FreeAllPictureSlots();
  engine.pictureSlots.LoadNeededPicture(kExtrasBackground, kMusicRoomBackground, 0, "music room");
  engine.pictureSlots.LoadNeededPicture(kExtrasPartsSheet, "OMAKE_PARTS", 1, "music room");
  engine.pictureSlots.LoadNeededPicture(kLabels, kMusicRoomLabels, 1, "music room");
  CreateFullScreenSprite(engine, kExtrasBackground, kExtrasBackground, 32);
  ShowPlayingLabel();
  DecodeExtrasScreensAhead(engine);
}

void CMusicRoomScreen::ShowPlayingLabel() {
  const std::uint32_t track = game_.Extras().musicTrack;
  // Zero means nothing chosen yet; a value past the track count draws nothing instead of indexing
  // beyond the label grid.
  if (track == 0 || track > kMusicTracks) return;
  const std::uint32_t i = track - 1;
  // The playing label is placed exactly over the track's plain label.
  CreateImageSprite(game_.Engine(), kPlayingPart, kLabels, kPlayingSourceX, LabelSourceY(i), kLabelW, kLabelH,
                    LabelX(i), LabelY(i), 0, 0, 30);
}

void CMusicRoomScreen::RunFrame() {
  CGameEngine& engine = game_.Engine();
  ExtrasWords& words = game_.Extras();
  if (RunExtrasOpening(
          engine, [&] { SetUp(); }, words.musicCursor, words.musicNewCursor))
    return;
  // Every other sub-state leaves this screen idle for the frame.
  if (engine.subState == EXTRAS_CURSOR) RunCursor();
}

void CMusicRoomScreen::RunCursor() {
  ExtrasWords& words = game_.Extras();
  // Keys reach every track, the playing one too; a tap cannot choose it.
  std::array<bool, kRingSize> available{};
  available.fill(true);
  available[kOwnButton] = false;
  std::array<bool, kRingSize> tappable = available;
  // The playing track (track 5 is ring position 4) cannot be tapped, but it stays available, so
  // the keys can still step across it.
  if (words.musicTrack != 0 && words.musicTrack <= kMusicTracks) tappable[words.musicTrack - 1] = false;
  const std::uint32_t chosen = StepScreenCursor(game_.Engine(), words.musicCursor, words.musicNewCursor, kRing.data(),
                                                available.data(), kRingSize, tappable.data());
  if (chosen != kNoCursor) Activate(chosen);
}

void CMusicRoomScreen::Activate(std::uint32_t position) {
  CGameEngine& engine = game_.Engine();
  ExtrasWords& words = game_.Extras();
  if (position < kMusicTracks) {
    words.musicTrack = position + 1;
    char name[4];
    // Position 4 plays track "05"; tracks stop at 27, so two digits and the terminator always fit
    // in name.
    std::snprintf(name, sizeof name, "%02u", words.musicTrack);
    game_.Sound().PlayMusic(name, 0, 1);
    // The old label is freed before the new one is drawn, so only one track ever shows as playing.
    FreePartSlot(engine, kPlayingPart, 1);
    ShowPlayingLabel();
    // Both cursors are cleared and the highlight is freed, so no selection remains after a choice.
    words.musicCursor = words.musicNewCursor = kNoCursor;
    FreePartSlot(engine, kHighlightPart, 1);
    return;
  }
  // Any position other than 27 and 29 goes to the title with TITLE_REENTRY; RunCursor keeps the
  // own button at 28 out of reach.
  const std::uint32_t state = position == kGallery        ? SCENE_CG_GALLERY
                              : position == kRecollection ? SCENE_RECOLLECTION
                                                          : SCENE_TITLE;
  game_.SetSceneState(state, state == SCENE_TITLE ? std::uint32_t{TITLE_REENTRY} : 0);
}
