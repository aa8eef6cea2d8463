/*
 * Carries out the script's scene tags on a SceneModel and keeps the engine's picture slots and
 * part sprites in step with it: the background uses slot 24, and character k uses slot 16 + k for
 * both its picture and its sprite. Model positions are scene coordinates, and each sprite is
 * placed at its position less the background offset. Setters store into the model even when no
 * sprite exists, so later loads pick up the offset, reversal, colour and priority.
 */
#include "game/scene/scene_commands.h"

#include <algorithm>
#include <string>

#include "common/sjis_string.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "game/scene/event_pictures.h"
#include "game/sprites/sprite_making.h"
#include "game/stores/seen_stores.h"
#include "host/base/diagnostics.h"

namespace {

// Tint of a listed event picture per DISP_FREE_MODE (1 dimmed, 2 black).
constexpr std::uint32_t kMannerBrightness[] = {256, 64, 0};

std::string WithRbp(const char* name) { return std::string(name) + ".rbp"; }

// A scene position less the background's scroll, wrapping in 32 bits as the
// device's arithmetic does: saves and scripts may hold any values.
std::int32_t OnScreen(std::int32_t position, std::int32_t scroll) {
  // A character at x 300 over a background offset of 100 is drawn at 200, and the background
  // itself, placed from 0, is drawn at -100.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(position) - static_cast<std::uint32_t>(scroll));
}

}  // namespace

bool CSceneCommands::IsCharacterSlot(int slot, const char* tag) {
  if (slot >= 0 && slot < kSceneCharacterCount) return true;
  DiagnosticLine("scene: %s slot %d is not 0 to 4; ignored", tag, slot);
  return false;
}

void CSceneCommands::ClearRecords() {
  // Resets the priorities to 0 to 4 and clears the shake offsets and the transition kind.
  model = SceneModel();
  engine_.shakeX = 0;
  engine_.shakeY = 0;
  kind_ = TRANSITION_NORMAL;
}

void CSceneCommands::RemoveBackground() {
  // The sprite is hidden before its part and picture are freed; the empty name then tells
  // SetBackground, SetReversal and ApplyMannerTint that no background is shown.
  if (CSpritePart* part = engine_.sprites[kBackgroundSlot].get()) part->SetVisible(0);
  FreePartSlot(engine_, kBackgroundSlot, 1);
  engine_.pictureSlots.FreePictureSlot(kBackgroundSlot);
  model.background[0] = '\0';
}

void CSceneCommands::SetBackground(const char* name) {
  // The same name in any case keeps the loaded picture, its tint and its position untouched.
  if (StrEqualNoCase(name, model.background)) return;
  RemoveBackground();
  StrCopy(model.background, name);
  seen_.AddSeenName(kSeenPictures, model.background);
  const std::string picture = WithRbp(model.background);
  engine_.pictureSlots.LoadNeededPicture(kBackgroundSlot, picture.c_str(), 0, "scene");
  ApplyMannerTint();
  CreateImageSprite(engine_, kBackgroundSlot, kBackgroundSlot, 0, 0, -1, -1, OnScreen(0, model.backgroundX),
                    OnScreen(0, model.backgroundY), 0, 0, kBackgroundPriority);
  // Only a flag of exactly 1 inverts a newly loaded picture.
  if (model.reversal == 1) engine_.ApplyPictureEffect(kBackgroundSlot, kPictureEffectInvert);
}

void CSceneCommands::SetBackgroundOffset(std::int32_t x, std::int32_t y) {
  model.backgroundX = x;
  model.backgroundY = y;
  // Only the background sprite moves here; character sprites take the new offset when they are
  // next placed.
  if (CSpritePart* part = engine_.sprites[kBackgroundSlot].get()) part->SetPosition(OnScreen(0, x), OnScreen(0, y));
}

void CSceneCommands::SetBackgroundColor(std::uint32_t rgb) {
  engine_.backgroundColor = rgb;
  RemoveBackground();
}

void CSceneCommands::SetReversal(std::uint32_t flag) {
  InvalidateScreen();
  model.reversal = flag;
  // Each call inverts the current background and every character in use, whatever the flag's
  // value.
  if (model.background[0] != '\0') engine_.ApplyPictureEffect(kBackgroundSlot, kPictureEffectInvert);
  for (int k = 0; k < kSceneCharacterCount; ++k) {
    if (model.characters[k].inUse) engine_.ApplyPictureEffect(kCharacterSlotBase + k, kPictureEffectInvert);
  }
}

void CSceneCommands::SetCharacter(int slot, const char* name) {
  if (!IsCharacterSlot(slot, "ChrSet")) return;
  // Frees any character already in the slot before the new picture is loaded.
  DeleteCharacter(slot);
  SceneCharacter& character = model.characters[slot];
  StrCopy(character.name, name);
  character.inUse = 1;
  const int pictureSlot = kCharacterSlotBase + slot;
  const std::string file = WithRbp(character.name);
  engine_.pictureSlots.LoadNeededPicture(pictureSlot, file.c_str(), 1, "scene", 1);
  seen_.AddSeenName(kSeenPictures, character.name);
  const std::int32_t priority = model.priorities[slot];
  CSpritePart* part =
      CreateImageSprite(engine_, pictureSlot, pictureSlot, 0, 0, -1, -1, OnScreen(character.x, model.backgroundX),
                        OnScreen(character.y, model.backgroundY), 0, 0, std::max(priority, 0) + kCharacterPriorityBase);
  // A negative priority still creates the sprite, at the base priority, and hides it at once.
  if (part != nullptr && priority < 0) part->SetVisible(0);
  CImage* picture = engine_.pictureSlots.Get(pictureSlot);
  if (picture == nullptr) return;
  // The darkening stored by SetCharacterColor is applied here; 0 leaves the picture as loaded.
  if (character.color != 0) picture->DarkenByColor(character.color);
  if (model.reversal == 1) engine_.ApplyPictureEffect(pictureSlot, kPictureEffectInvert);
}

void CSceneCommands::PlaceCharacter(int slot, std::int32_t x, std::int32_t y) {
  if (CSpritePart* part = engine_.sprites[static_cast<std::size_t>(kCharacterSlotBase + slot)].get()) {
    part->SetPosition(OnScreen(x, model.backgroundX), OnScreen(y, model.backgroundY));
  }
}

void CSceneCommands::SetCharacterPosition(int slot, std::int32_t x, std::int32_t y) {
  if (!IsCharacterSlot(slot, "ChrSetXY")) return;
  model.characters[slot].x = x;
  model.characters[slot].y = y;
  PlaceCharacter(slot, x, y);
}

void CSceneCommands::SetCharacterColor(int slot, std::uint32_t color) {
  if (!IsCharacterSlot(slot, "ChrSetARGB")) return;
  // Only stored: a character already shown keeps its colour until the next SetCharacter.
  model.characters[slot].color = color;
}

void CSceneCommands::DeleteCharacter(int slot) {
  // Any other number wraps into 0 to 4, even when negative: 7 gives 2, and -2 gives ((-2 % 5) + 5)
  // % 5 = 3.
  const int first = slot == -1 ? 0 : ((slot % kSceneCharacterCount) + kSceneCharacterCount) % kSceneCharacterCount;
  const int end = slot == -1 ? kSceneCharacterCount : first + 1;
  for (int k = first; k < end; ++k) {
    model.characters[k].inUse = 0;
    const int index = kCharacterSlotBase + k;
    if (CSpritePart* part = engine_.sprites[static_cast<std::size_t>(index)].get()) part->SetVisible(0);
    FreePartSlot(engine_, index, 1);
    engine_.pictureSlots.FreePictureSlot(index);
  }
}

void CSceneCommands::ApplyCharacterPriorities() {
  for (int k = 0; k < kSceneCharacterCount; ++k) {
    CSpritePart* part = engine_.sprites[static_cast<std::size_t>(kCharacterSlotBase + k)].get();
    if (part == nullptr) continue;
    // A negative priority hides the sprite but keeps it and its picture; otherwise the priority is
    // offset by 30.
    if (model.priorities[k] < 0) {
      part->SetVisible(0);
    } else {
      part->SetPriority(model.priorities[k] + kCharacterPriorityBase);
      part->SetVisible(1);
    }
  }
}

void CSceneCommands::ShowSceneSprites(int show) {
  if (CSpritePart* part = engine_.sprites[kBackgroundSlot].get()) part->SetVisible(show ? 1 : 0);
  // Showing goes through the priorities, so characters with a negative priority stay hidden.
  if (show) {
    ApplyCharacterPriorities();
    return;
  }
  for (int k = 0; k < kSceneCharacterCount; ++k) {
    if (CSpritePart* part = engine_.sprites[static_cast<std::size_t>(kCharacterSlotBase + k)].get()) {
      part->SetVisible(0);
    }
  }
}

void CSceneCommands::ApplyMannerTint() {
  // Cleared first, so the flag is 1 only when this call tinted the current picture.
  model.mannerTinted = 0;
  const std::uint32_t mode = engine_.options[DISP_FREE_MODE];
  if (mode != 1 && mode != 2) return;
  if (engine_.sceneState != SCENE_GAME || model.background[0] == '\0') return;
  CImage* picture = engine_.pictureSlots.Get(kBackgroundSlot);
  if (picture == nullptr || !IsEventPicture(model.background)) return;
  picture->ScaleBrightness(kMannerBrightness[mode]);
  model.mannerTinted = 1;
}

void CSceneCommands::InvalidateScreen() { engine_.InvalidateDesignRect(0, 0, kDesignWidth, kDesignHeight); }
