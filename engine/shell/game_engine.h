// The game's part of the engine object: the scene state the frame tick
// reads and the game object (game/) it calls.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/runtime/scene_state.h"
#include "engine/shell/engine_base.h"

// Colour effects a picture slot can take.
enum PictureEffect : int {
  kPictureEffectInvert = 1,
  kPictureEffectGrey = 2,
  kPictureEffectSepia = 3,
};

class CGameEngine : public CEngineBase {
 public:
  void RunSceneFrame() { game->RunSceneFrame(*this); }
  void WriteSystemData() { game->WriteSystemData(*this); }
  // Plays the named movie full screen: 0 when it started, 1 when it did not.
  int StartMovie(const char* name);
  // The colour effect (a PictureEffect) on picture slot n; an empty slot or
  // any other effect value changes nothing.
  void ApplyPictureEffect(int n, int effect);

  // The game the program installs (MakeGameApp) before the engine runs.
  std::unique_ptr<GamePort> game;
  std::uint32_t sceneState = SCENE_TITLE;
  std::uint32_t subState = 0;
};
