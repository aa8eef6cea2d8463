/*
 * Runs the title sequence as a state machine on the engine's sub-state: logo fade-in and hold,
 * opening movie, menu set-up, white fade, then the menu. A screen that returns sets TITLE_REENTRY,
 * whose set-up fades a snapshot of the back buffer instead of the white cover. phaseStart times
 * the fades, and variant, computed from the ending and clear globals, picks the background, the
 * item count, the ending pictures and which menu rows exist. A second advance on the same row runs
 * it through RunItem.
 */
#include "game/screens/title/title_screen.h"

#include <algorithm>
#include <cstdlib>

#include "engine/runtime/engine_clock.h"
#include "engine/runtime/input_state.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "engine/sprites/sprite_part.h"
#include "game/frames/window_frames.h"
#include "game/screens/screen_port.h"
#include "game/screens/screen_steps.h"
#include "game/script/script_interpreter.h"
#include "game/sound/sound_commands.h"
#include "game/sprites/sprite_making.h"

namespace {

constexpr int kSnapshot = 0;     // picture and part
constexpr int kCover = 1;        // part: the white or black fade
constexpr int kHighlight = 5;    // part
constexpr int kBase = 10;        // picture and part: the full-screen background
constexpr int kParts = 11;       // picture: "TITLE_PARTS"
constexpr int kEndingPart = 15;  // parts 15 to 19
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kFadeMs = 1000;
constexpr std::uint32_t kReturnFadeMs = 600;
// Opacity runs 0..256; fades scale elapsed time to it, so 250 ms into a 1000 ms fade gives 250 x
// 256 / 1000 = 64.
constexpr std::int32_t kOpaque = 256;

// The globals that count the endings seen, by bit.
constexpr const char* kEndingGlobals[] = {"g_EDY", "g_EDR", "g_EDM", "g_EDSH", "g_EDSS"};
// One bit per entry of kEndingGlobals; all five set gives 0x1F.
constexpr std::uint32_t kAllEndings = 0x1F;

struct Cut {
  std::int32_t sx, sy, w, h, x, y;
};
// The ending pictures of the cleared title, by ending bit.
constexpr Cut kEndingCuts[] = {
    {0, 0, 448, 503, 264, 97},  {920, 0, 160, 351, 647, 249}, {1080, 0, 256, 371, 288, 12},
    {448, 0, 320, 329, 488, 0}, {768, 0, 152, 329, 654, 0},
};
constexpr const char* kBasePictures[] = {"start_base_A.rbp", "start_base_B.rbp", "start_base_C.rbp"};
constexpr const char* kTitleParts = "TITLE_PARTS.rbp";

constexpr std::int32_t kRowHighlightTop = 298;

}  // namespace

void CTitleScreen::GoTo(std::uint32_t step) { game_.Engine().subState = step; }

std::uint32_t CTitleScreen::Elapsed() const { return GetClockMs() - phaseStart; }

void CTitleScreen::RunFrame() {
  switch (game_.Engine().subState) {
    case TITLE_LOGO: ShowLogo(); break;
    case TITLE_LOGO_FADE_IN: FadeInLogo(); break;
    case TITLE_LOGO_HOLD: HoldLogo(); break;
    case TITLE_MOVIE:
      // Decodes ahead the same pictures SetUp will load for the same variant.
      DecodeMenuAhead();
      // A missing opening movie simply does not start.
      game_.Engine().StartMovie("sorabel_OP");
      GoTo(TITLE_SET_UP);
      break;
    case TITLE_SET_UP: SetUp(); break;
    case TITLE_WHITE_FADE: FadeOutWhite(); break;
    case TITLE_MENU: RunMenu(); break;
    case TITLE_RETURN_FADE: {
      CGameEngine& engine = game_.Engine();
      // The whole screen is invalidated each frame while the snapshot fades; once its effect
      // stops, or the part is gone, the snapshot part and picture are freed and the menu starts.
      engine.InvalidateDesignRect(0, 0, kDesignWidth, kDesignHeight);
      const CSpritePart* part = engine.sprites[kSnapshot].get();
      if (part != nullptr && part->IsEffectRunning()) break;
      FreePartSlot(engine, kSnapshot, 1);
      engine.pictureSlots.FreePictureSlot(kSnapshot);
      GoTo(TITLE_MENU);
      break;
    }
    case TITLE_NEW_GAME_FADE: FadeToNewGame(); break;
    case TITLE_START_GAME: game_.StartNewGame(); break;
    case TITLE_REENTRY:
      // returning makes the next SetUp fade a snapshot rather than the white cover, and the logo
      // and movie steps are skipped.
      returning = 1;
      GoTo(TITLE_SET_UP);
      break;
    default: break;
  }
}

void CTitleScreen::ShowLogo() {
  CGameEngine& engine = game_.Engine();
  // Everything earlier is dropped; the logo starts fully transparent on white, and the menu fields
  // and returning are reset. The logo sound is picked at random from 0..7.
  FreeAllPartSlots(engine);
  engine.pictureSlots.FreeAllPictureSlots();
  engine.pictureSlots.LoadNeededPicture(kBase, "brand_BG.rbp", 0, "title");
  if (CSpritePart* part = CreateFullScreenSprite(engine, kBase, kBase, 40)) part->SetOpacity(0);
  engine.backgroundColor = kWhite;
  phaseStart = GetClockMs();
  highlighted = chosen = kTitleNoItem;
  returning = 0;
  game_.Sound().PlayLogoSound(std::rand() % 8, 0);
  GoTo(TITLE_LOGO_FADE_IN);
}

void CTitleScreen::FadeInLogo() {
  CGameEngine& engine = game_.Engine();
  CSpritePart* logo = engine.sprites[kBase].get();
  // An advance skips both the rest of the fade and the hold, going straight to the movie.
  if (engine.IsAdvanceInputDown()) {
    ClearAdvanceInputs(engine.input.words.data());
    if (logo != nullptr) logo->SetOpacity(kOpaque);
    GoTo(TITLE_MOVIE);
    return;
  }
  const std::uint32_t elapsed = Elapsed();
  if (elapsed >= kFadeMs) {
    if (logo != nullptr) logo->SetOpacity(kOpaque);
    phaseStart = GetClockMs();
    GoTo(TITLE_LOGO_HOLD);
    return;
  }
  if (logo != nullptr)
    logo->SetOpacity(static_cast<std::int32_t>(std::min<std::uint32_t>(elapsed * 256 / kFadeMs, 256)));
}

void CTitleScreen::HoldLogo() {
  CGameEngine& engine = game_.Engine();
  if (Elapsed() < kFadeMs && !engine.IsAdvanceInputDown()) return;
  ClearAdvanceInputs(engine.input.words.data());
  phaseStart = GetClockMs();
  GoTo(TITLE_MOVIE);
}

std::uint32_t CTitleScreen::EndingsSeen() {
  ScriptVariables& variables = game_.Interpreter().Variables();
  std::uint32_t endings = 0;
  // Bit i is set when kEndingGlobals[i] is nonzero: g_EDY and g_EDM alone give 0b101 = 5.
  for (std::uint32_t bit = 0; bit < 5; ++bit) {
    if (variables.Get(kEndingGlobals[bit]) != 0) endings |= 1u << bit;
  }
  return endings;
}

std::uint32_t CTitleScreen::VariantFor(std::uint32_t endings) {
  // 2 when all five endings are seen; otherwise 1 when g_clear_flg is nonzero, else 0. Endings 5
  // with the clear flag gives 1.
  return endings == kAllEndings ? 2 : game_.Interpreter().Variables().Get("g_clear_flg") != 0 ? 1 : 0;
}

void CTitleScreen::DecodeMenuAhead() {
  CPictureSlots& pictures = game_.Engine().pictureSlots;
  pictures.DecodeAhead(kBasePictures[VariantFor(EndingsSeen())]);
  pictures.DecodeAhead(kTitleParts);
  game_.Frames().DecodeWindowPartsAhead();
}

void CTitleScreen::SetUp() {
  CGameEngine& engine = game_.Engine();
  engine.backgroundColor = kBlack;
  const std::uint32_t endings = EndingsSeen();
  // variant is stored for ItemShown and ItemFromInput, which read it until the next SetUp.
  variant = VariantFor(endings);
  FreeAllPartSlots(engine);
  engine.pictureSlots.FreeAllPictureSlots();
  game_.Frames().ResetWindowParts();
  highlighted = chosen = kTitleNoItem;
  engine.pictureSlots.LoadNeededPicture(kBase, kBasePictures[variant], 0, "title");
  engine.pictureSlots.LoadNeededPicture(kParts, kTitleParts, 1, "title");
  CreateFullScreenSprite(engine, kBase, kBase, 48);
  // Only variant 1 draws ending pictures, one per ending seen, at priorities 40 + bit; variant 2
  // draws none and has the seventh item.
  itemCount = variant == 2 ? 7 : 6;
  if (variant == 1) {
    for (int bit = 0; bit < 5; ++bit) {
      if (!(endings & (1u << bit))) continue;
      const Cut& cut = kEndingCuts[bit];
      CreateImageSprite(engine, kEndingPart + bit, kParts, cut.sx, cut.sy, cut.w, cut.h, cut.x, cut.y, 0, 0, 40 + bit);
    }
  }
  game_.Sound().PlayMusic("00", 0, 1);
  game_.Sound().PlayLogoSound(std::rand() % 8, 1);
  if (!returning) {
    if (CSpritePart* cover = CreateFullScreenColorSprite(engine, kCover, kWhite, 1)) cover->SetOpacity(kOpaque);
    phaseStart = GetClockMs();
    GoTo(TITLE_WHITE_FADE);
  } else {
    // The back buffer as it stands is copied into picture 0, shown full-screen at priority 0 and
    // faded out over 600 ms; TITLE_RETURN_FADE waits for that effect to end.
    engine.pictureSlots.CreateBlankPictureSlot(kSnapshot, kDesignWidth, kDesignHeight);
    if (CImage* snapshot = engine.pictureSlots.Get(kSnapshot)) snapshot->CopyFromPixels(engine.backBuffer->View());
    if (CSpritePart* part = CreateFullScreenSprite(engine, kSnapshot, kSnapshot, 0)) {
      part->StartEffect(kFadeOutEffect, kReturnFadeMs, 0, 0, 0);
    }
    GoTo(TITLE_RETURN_FADE);
  }
  // Cleared on both paths, so only a TITLE_REENTRY step makes a SetUp fade from a snapshot.
  returning = 0;
}

void CTitleScreen::FadeOutWhite() {
  CGameEngine& engine = game_.Engine();
  const std::uint32_t elapsed = Elapsed();
  if (elapsed < kFadeMs && !engine.IsAdvanceInputDown()) {
    if (CSpritePart* cover = engine.sprites[kCover].get()) {
      // The white cover goes from opaque to clear over 1000 ms; an advance ends it early.
      cover->SetOpacity(static_cast<std::int32_t>(256 - std::min<std::uint32_t>(elapsed * 256 / kFadeMs, 256)));
    }
    return;
  }
  ClearAdvanceInputs(engine.input.words.data());
  FreePartSlot(engine, kCover, 1);
  phaseStart = GetClockMs();
  GoTo(TITLE_MENU);
}

bool CTitleScreen::ItemShown(std::uint32_t item) const {
  // The gallery row exists from variant 1 up, the extra-pictures row only in variant 2, and every
  // other row below TITLE_EXTRA_PICTURES in all variants.
  if (item == TITLE_CG_GALLERY) return variant != 0;
  if (item == TITLE_EXTRA_PICTURES) return variant == 2;
  return item < TITLE_EXTRA_PICTURES;
}

std::uint32_t CTitleScreen::ItemFromInput() {
  std::uint32_t* words = game_.Engine().input.words.data();
  std::uint32_t item = highlighted;
  if (words[INPUT_UP] == 1) {
    words[INPUT_UP] = 0;
    // Up from the first row or from none wraps to the last of itemCount rows; in variant 0 the
    // hidden gallery row is stepped over, to TITLE_SYSTEM going up and TITLE_EXIT going down.
    item = (item == 0 || item == kTitleNoItem) ? itemCount - 1 : item - 1;
    if (variant == 0 && item == TITLE_CG_GALLERY) item = TITLE_SYSTEM;
  }
  if (words[INPUT_DOWN] == 1) {
    words[INPUT_DOWN] = 0;
    item = item == kTitleNoItem ? 0 : (item + 1) % itemCount;
    if (variant == 0 && item == TITLE_CG_GALLERY) item = TITLE_EXIT;
  }
  if (words[INPUT_TAP] == 1) {
    // A tap that hits no shown row clears the highlight.
    item = kTitleNoItem;
    // Neighbouring rows share their boundary pixel: the first row wins.
    for (std::uint32_t row = 0; row < 7; ++row) {
      if (ItemShown(row) && IsStylusInDesignRect(game_.Engine(), kTitleRowX,
                                                 kTitleRowHitTop + kTitleRowHeight * static_cast<std::int32_t>(row),
                                                 kTitleRowWidth, kTitleRowHeight)) {
        item = row;
        break;
      }
    }
  }
  return item;
}

void CTitleScreen::Highlight(std::uint32_t item) {
  CGameEngine& engine = game_.Engine();
  // The old part exists only when something was highlighted; kTitleNoItem draws nothing new.
  if (highlighted != kTitleNoItem) FreePartSlot(engine, kHighlight, 1);
  if (item <= TITLE_EXTRA_PICTURES) {
    const std::int32_t row = static_cast<std::int32_t>(item);
    CreateImageSprite(engine, kHighlight, kParts, 0, kTitleHighlightSourceTop + kTitleRowHeight * row, kTitleRowWidth,
                      kTitleRowHeight, kTitleRowX, kRowHighlightTop + kTitleRowHeight * row, 0, 0, 32);
  }
  highlighted = item;
}

void CTitleScreen::RunMenu() {
  CGameEngine& engine = game_.Engine();
  const std::uint32_t before = highlighted;
  const std::uint32_t item = ItemFromInput();
  if (item != highlighted) Highlight(item);
  if (!engine.IsAdvanceInputDown()) return;
  ClearAdvanceInputs(engine.input.words.data());
  // A tap on another row only highlights it; the second tap runs it.
  if (item != before || item == kTitleNoItem) return;
  chosen = item;
  RunItem(item);
}

void CTitleScreen::RunItem(std::uint32_t item) {
  CGameEngine& engine = game_.Engine();
  switch (item) {
    case TITLE_NEW_GAME:
      // The black cover starts clear, and the music fades over the same 1000 ms that FadeToNewGame
      // takes to darken it.
      GoTo(TITLE_NEW_GAME_FADE);
      if (CSpritePart* cover = CreateFullScreenColorSprite(engine, kCover, kBlack, 1)) cover->SetOpacity(0);
      game_.Sound().StopMusic(kFadeMs);
      phaseStart = GetClockMs();
      break;
    case TITLE_LOAD: game_.EnterSaveLoadScreen(1); break;
    case TITLE_QUICK_LOAD: game_.QuickLoad(); break;
    case TITLE_SYSTEM: game_.EnterSystemScreen(); break;
    case TITLE_CG_GALLERY:
    case TITLE_EXTRA_PICTURES:
      game_.SetSceneState(item == TITLE_CG_GALLERY ? SCENE_CG_GALLERY : SCENE_EXTRA_PICTURES, 0);
      // The scene state is set first, as ClearExtrasSelection expects, and the message window is
      // destroyed before the extras run.
      game_.ClearExtrasSelection();
      game_.Frames().DestroyMessageWindow();
      break;
    case TITLE_EXIT:
      // WM_CLOSE is posted to the engine window, to be handled by its message loop, while
      // SCENE_QUIT is set as both the state and the sub-state.
      PostMessageW(engine.GetWindow(), WM_CLOSE, 0, 0);
      game_.SetSceneState(SCENE_QUIT, SCENE_QUIT);
      break;
    default: break;
  }
}

void CTitleScreen::FadeToNewGame() {
  CGameEngine& engine = game_.Engine();
  const std::uint32_t elapsed = Elapsed();
  // No advance skips this fade; the cover darkens for the full 1000 ms.
  if (elapsed < kFadeMs) {
    if (CSpritePart* cover = engine.sprites[kCover].get()) {
      cover->SetOpacity(static_cast<std::int32_t>(std::min<std::uint32_t>(elapsed * 256 / kFadeMs, 256)));
    }
    return;
  }
  // After the fade, everything is torn down: the message window, all parts and pictures, and every
  // mixer channel; screenEffectLevel is set to 256, and StartNewGame runs on the next frame.
  game_.Frames().DestroyMessageWindow();
  FreeAllPartSlots(engine);
  engine.pictureSlots.FreeAllPictureSlots();
  if (engine.mixer) engine.mixer->StopAll();
  engine.screenEffectLevel = 256;
  GoTo(TITLE_START_GAME);
}
