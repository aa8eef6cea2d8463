/*
 * Builds and runs the system screen, which edits volume, voice, read-skip and scene-skip settings
 * in place. Enter records the scene to return to and hides the message window, then Setup draws
 * the base, toggles, decorations and knobs from two pictures. Each RunFrame turns keys or a tap
 * into a control code held in highlight, and a second advance on an unchanged code calls
 * RunControl, which writes the setting and redraws its knob or toggle. GoBack frees the screen's
 * parts and pictures, restores the window and resumes the recorded scene.
 */
#include "game/screens/system/system_screen.h"

#include "engine/runtime/input_state.h"
#include "engine/runtime/scene_state.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "game/screens/screen_port.h"
#include "game/screens/screen_steps.h"
#include "game/script/script_interpreter.h"
#include "game/sprites/sprite_making.h"

namespace {

constexpr int kBasePicture = 160;   // "sys_base"
constexpr int kPartsPicture = 161;  // "sys_parts"
constexpr int kLastPicture = 164;
// The screen's parts all lie in 400..439 and its pictures in 160..164; GoBack frees these whole
// ranges, so any new part or picture must stay inside them.
constexpr int kBasePart = 400;
constexpr int kButtonHighlightPart = 401;
constexpr int kReadSkipPart = 410;
constexpr int kSceneSkipPart = 411;
constexpr int kMusicKnobPart = 425;
constexpr int kEffectKnobPart = 426;
constexpr int kFirstVoiceKnobPart = 430;
constexpr int kLastPart = 439;
constexpr std::int32_t kBasePriority = 7;
constexpr std::int32_t kPriority = 6;

constexpr int kCharacters = 9;
constexpr int kVoiceLevels = 11;
constexpr int kVolumeCells = 10;
// Voice codes are 100 + 15 x character + level; since 15 exceeds the 11 levels, the characters'
// codes never overlap: character 2 at level 4 is 134, and the last character spans 220..230, below
// SYSTEM_NO_CONTROL.
constexpr std::uint32_t kVoiceCodeStride = 15;

constexpr std::int32_t kCellWidth = 12;
constexpr std::int32_t kCellHeight = 24;
constexpr std::int32_t kKnobX = 626;
// Volume cell i sits at 638 + 12i while a knob of level L sits at 626 + 12L; cell i sets level i +
// 1, so the knob lands on the tapped cell, and level 0 has no cell. Voice cells start at kKnobX,
// so their level 0 can be tapped.
constexpr std::int32_t kVolumeCellX = 638;
constexpr std::int32_t kMusicY = 158;
constexpr std::int32_t kEffectY = 186;
constexpr std::int32_t kVoiceY = 240;
constexpr std::int32_t kVoicePitch = 27;
constexpr std::int32_t kKnobSourceY = 343;
constexpr std::int32_t kKnobWidth = 16;

// The scene-skip marker is cut five toggle heights further down sys_parts than the read-skip one.
constexpr std::int32_t kSceneSkipSourceRow = 5;

// The fixed decorations: part, source x, y, w, h, position.
struct Decoration {
  int part;
  std::int32_t sx, sy, w, h, x, y;
};
constexpr Decoration kDecorations[] = {
    {420, 0, 42, 128, 21, 89, 420},  {421, 0, 189, 128, 21, 322, 401}, {422, 0, 343, 16, 24, 206, 170},
    {423, 0, 343, 16, 24, 206, 254}, {424, 0, 147, 128, 21, 322, 316},
};

// Only the three buttons count; toggles, cells and SYSTEM_NO_CONTROL get no highlight sprite.
bool IsButton(std::uint32_t control) { return control <= SYSTEM_QUIT; }

}  // namespace

void CSystemScreen::Enter() {
  CGameEngine& engine = game_.Engine();
  // Captured before SetSceneState changes the scene, so GoBack can restore it.
  returnState = engine.sceneState;
  returnSubState = engine.subState;
  // The sub-state stays the scene's the screen goes back to; the screen reads
  // none.
  game_.SetSceneState(SCENE_SYSTEM, engine.subState);
  highlight = SYSTEM_NO_CONTROL;
  windowWasShown = HideWindowForScreen(engine, game_.Frames());
  Setup();
}

void CSystemScreen::Setup() {
  CGameEngine& engine = game_.Engine();
  // Reset here too, so a rebuild through Setup alone starts with no highlight; the pictures load
  // before the sprites that cut from them.
  highlight = SYSTEM_NO_CONTROL;
  engine.pictureSlots.LoadNeededPicture(kBasePicture, "sys_base", 0, "system screen");
  engine.pictureSlots.LoadNeededPicture(kPartsPicture, "sys_parts", 1, "system screen");
  CreateFullScreenSprite(engine, kBasePart, kBasePicture, kBasePriority);
  ShowReadSkip();
  ShowSceneSkip();
  for (const Decoration& d : kDecorations) {
    CreateImageSprite(engine, d.part, kPartsPicture, d.sx, d.sy, d.w, d.h, d.x, d.y, 0, 0, kPriority);
  }
  // Volume options hold ten times the knob level: SetVolume stores 10..100, and 70 puts the knob
  // at level 7, x = 626 + 84 = 710.
  ShowKnob(kMusicKnobPart, static_cast<std::int32_t>(engine.options[MUSIC_VOL] / 10), kMusicY);
  ShowKnob(kEffectKnobPart, static_cast<std::int32_t>(engine.options[SE_VOL] / 10), kEffectY);
  for (int k = 0; k < kCharacters; ++k) {
    ShowKnob(kFirstVoiceKnobPart + k,
             static_cast<std::int32_t>(engine.options[static_cast<ConfigWord>(CHAR_VOICE_01 + k)]),
             kVoiceY + kVoicePitch * k);
  }
}

void CSystemScreen::ShowKnob(int part, std::int32_t level, std::int32_t y) {
  CreateImageSprite(game_.Engine(), part, kPartsPicture, 0, kKnobSourceY, kKnobWidth, kCellHeight,
                    kKnobX + kCellWidth * level, y, 0, 0, kPriority);
}

void CSystemScreen::ShowReadSkip() {
  // s is 1 when read skip is off; it moves both the source row and the screen row down one toggle
  // height, so the marker shows on the top row when on and on the lower row when off.
  const std::int32_t s = game_.Engine().options[READ_SKIP] == 0 ? 1 : 0;
  CreateImageSprite(game_.Engine(), kReadSkipPart, kPartsPicture, 0, kSystemToggleHeight * s, kSystemToggleWidth,
                    kSystemToggleHeight, kSystemReadSkipX, kSystemReadSkipY + kSystemToggleHeight * s, 0, 0, kPriority);
}

void CSystemScreen::ShowSceneSkip() {
  // Same rows as read skip, but the on state is a nonzero script variable rather than an option.
  const std::int32_t s = game_.Interpreter().Variables().Get(kSceneSkipVariable) != 0 ? 0 : 1;
  CreateImageSprite(game_.Engine(), kSceneSkipPart, kPartsPicture, 0, kSystemToggleHeight * (kSceneSkipSourceRow + s),
                    kSystemToggleWidth, kSystemToggleHeight, kSystemSceneSkipX,
                    kSystemSceneSkipY + kSystemToggleHeight * s, 0, 0, kPriority);
}

std::uint32_t CSystemScreen::ControlUnderStylus() const {
  const CGameEngine& engine = game_.Engine();
  // Later tests win: buttons, music, effects, voices, read skip, scene skip.
  std::uint32_t control = SYSTEM_NO_CONTROL;
  for (std::uint32_t b = SYSTEM_BACK; b <= SYSTEM_QUIT; ++b) {
    if (IsStylusInDesignRect(engine, kSystemButtonX + kSystemButtonWidth * static_cast<std::int32_t>(b), kSystemButtonY,
                             kSystemButtonWidth, kSystemButtonHeight)) {
      control = b;
    }
  }
  for (std::uint32_t i = 0; i < kVolumeCells; ++i) {
    const std::int32_t x = kVolumeCellX + kCellWidth * static_cast<std::int32_t>(i);
    if (IsStylusInDesignRect(engine, x, kMusicY, kCellWidth, kCellHeight)) control = SYSTEM_MUSIC_CELL + i;
  }
  for (std::uint32_t i = 0; i < kVolumeCells; ++i) {
    const std::int32_t x = kVolumeCellX + kCellWidth * static_cast<std::int32_t>(i);
    if (IsStylusInDesignRect(engine, x, kEffectY, kCellWidth, kCellHeight)) control = SYSTEM_EFFECT_CELL + i;
  }
  for (std::uint32_t k = 0; k < kCharacters; ++k) {
    for (std::uint32_t j = 0; j < kVoiceLevels; ++j) {
      if (IsStylusInDesignRect(engine, kKnobX + kCellWidth * static_cast<std::int32_t>(j),
                               kVoiceY + kVoicePitch * static_cast<std::int32_t>(k), kCellWidth, kCellHeight)) {
        control = SYSTEM_VOICE_CELL + kVoiceCodeStride * k + j;
      }
    }
  }
  // Each toggle is tapped on the row its marker does not show.
  const std::int32_t readRow = engine.options[READ_SKIP] != 0 ? 1 : 0;
  if (IsStylusInDesignRect(engine, kSystemReadSkipX, kSystemReadSkipY + kSystemToggleHeight * readRow,
                           kSystemToggleWidth, kSystemToggleHeight)) {
    control = SYSTEM_READ_SKIP;
  }
  const std::int32_t sceneRow = game_.Interpreter().Variables().Get(kSceneSkipVariable) != 0 ? 1 : 0;
  if (IsStylusInDesignRect(engine, kSystemSceneSkipX, kSystemSceneSkipY + kSystemToggleHeight * sceneRow,
                           kSystemToggleWidth, kSystemToggleHeight)) {
    control = SYSTEM_SCENE_SKIP;
  }
  return control;
}

void CSystemScreen::ShowHighlight(std::uint32_t previous) {
  CGameEngine& engine = game_.Engine();
  // The old highlight part is freed only when a button was highlighted, since no other control
  // creates it.
  if (IsButton(previous)) FreePartSlot(engine, kButtonHighlightPart, 1);
  if (!IsButton(highlight)) return;
  const auto b = static_cast<std::int32_t>(highlight);
  // The highlight sits on the button's touch rectangle.
  CreateImageSprite(engine, kButtonHighlightPart, kPartsPicture, kSystemButtonWidth * b, kSystemButtonSourceY,
                    kSystemButtonWidth, kSystemButtonHeight, kSystemButtonX + kSystemButtonWidth * b, kSystemButtonY, 0,
                    0, kPriority);
}

// h is the highlight before this frame's input; the advance check at the end compares against it,
// so a tap that moves the highlight only selects, and a second tap on the same control runs it.
void CSystemScreen::RunFrame() {
  CGameEngine& engine = game_.Engine();
  std::uint32_t* words = engine.input.words.data();
  const std::uint32_t h = highlight;
  if (words[INPUT_A] == 1) {
    words[INPUT_A] = 0;
    GoBack();
    return;
  }
  std::uint32_t next = highlight;
  if (words[INPUT_UP] == 1) {
    words[INPUT_UP] = 0;
    // From none or a slider or toggle the keys land on a button.
    next = (!IsButton(h) || h == SYSTEM_BACK) ? SYSTEM_QUIT : h - 1;
  }
  if (words[INPUT_DOWN] == 1) {
    words[INPUT_DOWN] = 0;
    // Down works on the result of Up and wraps: from SYSTEM_QUIT (2) it gives (2 + 1) % 3 =
    // SYSTEM_BACK; from no button it lands on SYSTEM_BACK.
    next = IsButton(next) ? (next + 1) % 3 : SYSTEM_BACK;
  }
  // A tap overrides the keys and can yield SYSTEM_NO_CONTROL, clearing the highlight when it
  // misses every control.
  if (words[INPUT_TAP] == 1) next = ControlUnderStylus();
  if (next != highlight) {
    const std::uint32_t previous = highlight;
    highlight = next;
    ShowHighlight(previous);
  }
  if (words[INPUT_TAP] != 1 && words[INPUT_C] != 1 && words[INPUT_RIGHT] != 1) return;
  ClearAdvanceInputs(words);
  // A repeated miss brings SYSTEM_NO_CONTROL into RunControl, where it falls to the switch's
  // default and does nothing.
  if (highlight != h) return;
  RunControl();
}

void CSystemScreen::SetVolume(std::uint32_t code) {
  CGameEngine& engine = game_.Engine();
  // Codes 80..89 are music cells and 90..99 effect cells; the cell offset plus one is the level,
  // so code 93 gives cell 4, SE_VOL 40, the effect knob at level 4 and ApplyVolumes(3, 40) with
  // the value read back after SetOption.
  const bool music = code < SYSTEM_EFFECT_CELL;
  const std::uint32_t cell = code - (music ? SYSTEM_MUSIC_CELL : SYSTEM_EFFECT_CELL) + 1;
  const ConfigWord word = music ? MUSIC_VOL : SE_VOL;
  engine.systemMenu->SetOption(engine.options, word, cell * 10);
  ShowKnob(music ? kMusicKnobPart : kEffectKnobPart, static_cast<std::int32_t>(cell), music ? kMusicY : kEffectY);
  game_.ApplyVolumes(music ? 1 : 3, engine.options[word]);
}

void CSystemScreen::RunControl() {
  CGameEngine& engine = game_.Engine();
  const std::uint32_t code = highlight;
  // Voice codes span 100..234 for nine characters; the division gives the character and the
  // remainder the level, so 134 gives character 2, level 4. The level goes straight into options,
  // with neither SetOption nor ApplyVolumes.
  if (code >= SYSTEM_VOICE_CELL && code < SYSTEM_VOICE_CELL + kVoiceCodeStride * kCharacters) {
    const std::uint32_t k = (code - SYSTEM_VOICE_CELL) / kVoiceCodeStride;
    const std::uint32_t j = (code - SYSTEM_VOICE_CELL) % kVoiceCodeStride;
    engine.options[static_cast<ConfigWord>(CHAR_VOICE_01 + k)] = j;
    ShowKnob(kFirstVoiceKnobPart + static_cast<int>(k), static_cast<std::int32_t>(j),
             kVoiceY + kVoicePitch * static_cast<std::int32_t>(k));
    return;
  }
  if (code >= SYSTEM_MUSIC_CELL && code < SYSTEM_EFFECT_CELL + kVolumeCells) {
    SetVolume(code);
    return;
  }
  switch (code) {
    case SYSTEM_BACK: GoBack(); break;
    case SYSTEM_TITLE: game_.ReturnToTitle(); break;
    case SYSTEM_QUIT: game_.Quit(); break;
    case SYSTEM_READ_SKIP:
      engine.systemMenu->SetOption(engine.options, READ_SKIP, engine.options[READ_SKIP] == 0 ? 1 : 0);
      ShowReadSkip();
      break;
    case SYSTEM_SCENE_SKIP: {
      ScriptVariables& variables = game_.Interpreter().Variables();
      variables.Set(kSceneSkipVariable, variables.Get(kSceneSkipVariable) == 0 ? 1 : 0);
      ShowSceneSkip();
      break;
    }
    default: break;
  }
}

void CSystemScreen::GoBack() {
  CGameEngine& engine = game_.Engine();
  // Everything the screen made is freed before the window comes back and the recorded scene
  // resumes; windowWasShown from Enter decides whether the window is shown again.
  FreePartRange(engine, kBasePart, kLastPart);
  FreePictureRange(engine, kBasePicture, kLastPicture);
  RestoreWindowAfterScreen(engine, game_.Frames(), windowWasShown);
  game_.SetSceneState(returnState, returnSubState);
}
