// Saves: the state captured at every save point, saving, the quick-save
// ring, and loading a save back into a running game.
#include <cstring>
#include <string>
#include <utility>

#include "common/format_text.h"
#include "common/last_error_text.h"
#include "common/sjis_string.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/pictures/picture_thumbnail.h"
#include "engine/runtime/file_helpers.h"
#include "engine/runtime/file_write_queue.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/runtime/scene_state.h"
#include "engine/shell/back_buffer.h"
#include "engine/shell/picture_part_slots.h"
#include "game/game.h"
#include "game/screens/choices/choice_screen.h"
#include "game/screens/save_load/save_load_screen.h"
#include "host/base/diagnostics.h"
#include "host/memory/memory_api.h"
#include "host/time/time_api.h"

namespace {

// A message text this long or longer is saved empty.
constexpr std::size_t kLongestSavedMessage = 254;
// Marks a captured font colour. On load, a stored colour above kWhite is masked to its low 24
// bits, while any value at or below kWhite restores as white. For example, 0xFF00FF00 restores as
// 0x0000FF00, but 0x0000FF00 restores as 0x00FFFFFF.
constexpr std::uint32_t kFontColorStored = 0xFF000000;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
// The thumbnail is 100 x 75 of the 800 x 600 design screen.
constexpr std::int32_t kThumbnailDesignWidth = 100;
// Scaled in ScreenThumbnail by the ratio of screen to design size.
constexpr std::int32_t kThumbnailDesignHeight = 75;

// Quick slots form the half-open range of kQuickSaveSlots numbers starting at kFirstQuickSaveSlot.
bool IsQuickSlot(int slot) { return slot >= kFirstQuickSaveSlot && slot < kFirstQuickSaveSlot + kQuickSaveSlots; }

}  // namespace

// Copies the running game into saves.captured at a save point. SaveGame later adds the time stamp,
// message text and thumbnail. The header is reset to its default first, so fields not written here
// keep nothing from an earlier capture.
void CGame::CaptureSaveState() {
  SaveFile& save = saves.captured;
  save.header = SaveHeader();
  SaveHeader& h = save.header;
  StrCopy(h.scriptName, interpreter_.ScriptName());
  StrCopy(h.voiceName, sound.voice.name);
  h.voiceSpeaker = sound.voice.speaker;
  h.fontSizeOffset = messages.state.fontSizeOffset;
  h.frameType = frames.frameType;
  h.novel = frames.novel;
  h.windowShown = frames.shown;
  h.reversal = scene.model.reversal;
  h.backgroundColor = engine_.backgroundColor;
  // The mark lets RestoreSavedGame tell a stored colour from a header value without one.
  h.fontColor = messages.state.fontColor | kFontColorStored;
  StrCopy(h.background, scene.model.background);
  h.backgroundX = scene.model.backgroundX;
  h.backgroundY = scene.model.backgroundY;
  for (int i = 0; i < kSaveEffects; ++i) h.effects[i] = sound.effects[i];
  h.music = sound.music;
  for (int k = 0; k < kSaveCharacters; ++k) {
    const SceneCharacter& from = scene.model.characters[k];
    SavedCharacter& to = h.characters[k];
    to.inUse = from.inUse;
    StrCopy(to.name, from.name);
    to.x = from.x;
    to.y = from.y;
    to.color = from.color;
    // Priorities are copied in the same loop, one per saved character.
    h.priorities[k] = scene.model.priorities[k];
  }
  StrCopy(h.returnName, interpreter_.Return().name);
  h.returnPosition = interpreter_.Return().position;
  const ChoiceState& choice = choices->state;
  h.choice.count = choice.count;
  h.choice.chosen = choice.chosen;
  h.choice.top = choice.top;
  h.choice.spacing = choice.spacing;
  // The copy sizes come from the header's arrays.
  std::memcpy(h.choice.texts, choice.texts, sizeof h.choice.texts);
  std::memcpy(h.choice.labels, choice.labels, sizeof h.choice.labels);
  h.readPosition = interpreter_.ReadPosition();
  h.stepFrames = interpreter_.StepFrames();

  save.locals = interpreter_.Variables().Locals();
  save.backlog.clear();
  // The count is made signed so an empty backlog gives -1 and the loop never runs. Entries are
  // walked from the highest index down to 0. Any entry GetBacklogEntry refuses with a negative
  // result is skipped.
  for (auto n = static_cast<std::int32_t>(backlog.KeptCount()) - 1; n >= 0; --n) {
    char voice[kBacklogVoiceSize];
    char speaker[kBacklogSpeakerSize];
    char text[kBacklogTextSize];
    if (backlog.GetBacklogEntry(n, &voice, &speaker, &text) < 0) continue;
    save.backlog.push_back({speaker, text, voice});
  }
}

// The thumbnail scales 100 x 75 by screen size over design size. For example, a 1024 x 768 screen
// over 800 x 600 gives 128 x 96, since 100 × 1024 / 800 = 128 and 75 × 768 / 600 = 96. The bitmap
// is copied into the vector and then released with LocalFree. With no back buffer, or if the build
// fails, the result is empty.
std::vector<std::uint8_t> CGame::ScreenThumbnail() const {
  std::vector<std::uint8_t> thumbnail;
  CBackBuffer* back = engine_.backBuffer.get();
  if (back == nullptr) return thumbnail;
  std::uint32_t size = 0;
  std::uint8_t* bitmap = BuildThumbnailBitmap(
      back->GetPixels(), back->GetWidth(), back->GetHeight(),
      static_cast<std::uint32_t>(kThumbnailDesignWidth * GetScreenWidth() / GetDesignWidth()),
      static_cast<std::uint32_t>(kThumbnailDesignHeight * GetScreenHeight() / GetDesignHeight()), &size);
  if (bitmap == nullptr) return thumbnail;
  thumbnail.assign(bitmap, bitmap + size);
  LocalFree(bitmap);
  return thumbnail;
}

// SaveGame prefers this kept image over a fresh one taken at save time.
void CGame::CaptureSaveThumbnail() { saves.keptThumbnail = ScreenThumbnail(); }

void CGame::FreeSaveThumbnail() { saves.keptThumbnail.clear(); }

void CGame::ClearSaveHeader() { saves.captured = SaveFile(); }

// Returns 0 without writing when no script name was captured or there is no save folder. Otherwise
// it returns 1 once the write is queued, before the write ends. The write's outcome arrives later
// in FinishSaveWrite.
int CGame::SaveGame(int slot) {
  SaveFile& save = saves.captured;
  if (save.header.scriptName[0] == '\0') {
    DiagnosticLine("save: no game state to save in slot %d", slot);
    return 0;
  }
  if (engine_.saveFolder.empty()) {
    // Without a data folder there is no save folder: never the working one.
    DiagnosticLine("save: no save folder for slot %d", slot);
    return 0;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  FormatText(save.header.timeStamp, "%z4-%z2-%z2 %z2:%z2:%z2", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
  const char* text = messages.state.text;
  // Going by the comparison, a text longer than 254 bytes is saved empty, and one of exactly 254
  // is kept.
  StrCopy(save.header.messageText, StrLength(text) > kLongestSavedMessage ? "" : text);
  save.thumbnail = saves.keptThumbnail.empty() ? ScreenThumbnail() : saves.keptThumbnail;
  std::vector<std::uint8_t> bytes = EncodeSaveFile(save);
  // The thumbnail is attached only for encoding. It is dropped again so the captured state holds
  // no image between saves.
  save.thumbnail.clear();
  // The listings read the queued bytes back, so the slot shows the new save
  // now; a write that fails is said, and undone on screen, when it ends.
  const std::int32_t lastBefore = saves.lastSavedSlot;
  // Counts writes to the previous-choice slot that have not finished. FinishSaveWrite counts each
  // one back down.
  if (slot == kPreviousChoiceSlot) ++saves.snapshotWrites;
  const std::string path = SavePath(SaveFileName(slot).c_str());
  FileWriteQueue().Queue(path, std::move(bytes),
                         [this, slot, lastBefore, shown = MessagePath(path.c_str())](int written, const char* failure) {
                           if (!written) {
                             DiagnosticLine("save: slot %d could not be written to %s (%s); the previous save stays",
                                            slot, shown.c_str(), failure);
                           }
                           FinishSaveWrite(slot, written, lastBefore);
                         });
  RefreshSlotListings(slot);
  // Only slots below kNewestSearchSlots become the last-saved slot. Other slots leave it as it
  // was.
  if (slot < kNewestSearchSlots) saves.lastSavedSlot = slot;
  WriteSystemData(engine_);
  return 1;
}

// Every outcome counts a snapshot write down. Success is reported only for quick slots. On
// failure, and unless the game is leaving, the last-saved slot is rolled back if it still names
// this slot, and the listings and any open save/load page are redrawn. The snapshot is dropped
// only when no later snapshot write is pending.
void CGame::FinishSaveWrite(int slot, int written, std::int32_t lastBefore) {
  const bool snapshot = slot == kPreviousChoiceSlot;
  if (snapshot) --saves.snapshotWrites;
  // A quick save leaves nothing on screen: the player is told it is done.
  if (written && IsQuickSlot(slot)) {
    DiagnosticLine("quick save: the game is saved in %s",
                   MessagePath(SavePath(SaveFileName(slot).c_str()).c_str()).c_str());
  }
  // A failed write was said with its reason when it ended.
  if (written) return;
  if (leaving_) return;
  // A later save to another slot has already moved lastSavedSlot, and that later save is kept.
  if (saves.lastSavedSlot == slot) saves.lastSavedSlot = lastBefore;
  RefreshSlotListings(slot);
  if (engine_.sceneState == SCENE_SAVE_LOAD) saveLoad->DrawPage(saveLoad->state.page);
  // The file left there belongs to an earlier choice, unless a later
  // snapshot still to finish replaces it.
  if (snapshot && saves.snapshotWrites == 0) DropPreviousChoice();
}

// Menu slots refill the save listings and quick slots refill the quick listings. Any other slot
// refills nothing. Every case then re-marks the menu items.
void CGame::RefreshSlotListings(int slot) {
  const char* folder = engine_.saveFolder.c_str();
  if (slot >= 0 && slot < kMenuSaveSlots) {
    FillSaveSlotItems(*saveSlotItems, kLoadItemBase, kSaveItemBase, folder, 1, saves.slotUsed, saves.newestSlot);
  } else if (IsQuickSlot(slot)) {
    FillQuickSaveItems(*saveSlotItems, kQuickLoadItemBase, folder, saves.quickUsed, saves.newestQuick);
    // Time keys tie within two seconds; the ring must go on from the slot
    // just written whatever they say.
    if (saves.quickUsed[slot - kFirstQuickSaveSlot]) saves.newestQuick = slot - kFirstQuickSaveSlot;
  }
  MarkMenuSlots();
}

void CGame::QuickSave() {
  const std::int32_t newest = saves.newestQuick;
  // Continues the ring after the newest slot and wraps to 0. With kQuickSaveSlots = 3 and newest =
  // 2, the next slot is 0. A newest of -1, or any out-of-range value, starts at 0.
  const int next = newest < 0 || newest >= kQuickSaveSlots ? 0 : (newest + 1) % kQuickSaveSlots;
  SaveGame(kFirstQuickSaveSlot + next);
}

// Loads the newest quick slot when one is known. Otherwise it reads each quick slot only to report
// damage. With no save folder the loop does not run, so the report says there is no quick save.
void CGame::QuickLoad() {
  const std::int32_t newest = saves.newestQuick;
  if (newest >= 0 && newest < kQuickSaveSlots) {
    LoadGame(kFirstQuickSaveSlot + newest);
    return;
  }
  // The listings count a damaged quick save as none: the player who asked
  // for one is told why nothing loads, or that there is none yet.
  bool damaged = false;
  for (int n = 0; n < kQuickSaveSlots && !engine_.saveFolder.empty(); ++n) {
    SaveFile save;
    const char* damage = nullptr;
    if (ReadSaveSlot(engine_.saveFolder.c_str(), kFirstQuickSaveSlot + n, save, &damage) == SlotFile::Damaged) {
      DiagnosticLine("quick load: %s is damaged: %s; the game goes on unchanged",
                     MessagePath(SavePath(SaveFileName(kFirstQuickSaveSlot + n).c_str()).c_str()).c_str(), damage);
      damaged = true;
    }
  }
  if (!damaged) DiagnosticLine("quick load: there is no quick save yet; the game goes on unchanged");
}

// Returns 0 and leaves the game untouched if the file cannot be read or decoded, or if its script
// cannot be read. Only then does RestoreSavedGame tear the running game down.
int CGame::LoadGame(int slot) {
  const std::string path = SavePath(SaveFileName(slot).c_str());
  std::uint32_t size = 0;
  void* block = ReadWholeFile(path.c_str(), &size, 0);
  const std::string unreadable =
      block == nullptr && !LastErrorIsMissingFile() ? "it cannot be read (" + LastErrorText() + ")" : "";
  SaveFile save;
  const char* damage = unreadable.empty() ? "it is missing" : unreadable.c_str();
  // Decoding is tried only when the file was read, and it may replace the damage text with its
  // own.
  const int whole = block != nullptr && DecodeSaveFile(static_cast<const std::uint8_t*>(block), size, save, &damage);
  if (block != nullptr) LocalFree(block);
  const std::string shown = MessagePath(path.c_str());
  if (!whole) {
    DiagnosticLine("load: %s cannot be loaded: %s; the game goes on unchanged", shown.c_str(), damage);
    return 0;
  }
  // The running game is torn down before the saved script starts: a script
  // that cannot be read would leave a scene with no script at all.
  std::vector<char> script;
  if (!ReadScript(save.header.scriptName, script)) {
    DiagnosticLine("load: %s continues the script %s, which cannot be read from %s; the game goes on unchanged",
                   shown.c_str(), save.header.scriptName, MessagePath(engine_.scriptArchive.c_str()).c_str());
    return 0;
  }
  RestoreSavedGame(save);
  return 1;
}

// Runs in order: stops and frees everything, restores locals, jumps to the saved script and its
// read position, then restores the window, message and choice state, scene, sounds and backlog.
// Last it forces a full repaint and enters the game scene.
void CGame::RestoreSavedGame(const SaveFile& save) {
  const SaveHeader& h = save.header;
  StopMovie();
  StopAllSounds();
  FreeAllPartSlots();
  FreeAllPictureSlots();
  FreeRuleTransition();
  ClearBacklog();
  DestroyMessageWindow();
  messages.state.prefix[0] = '\0';
  ScriptVariables& variables = interpreter_.Variables();
  variables.ClearLocals();
  for (const ScriptVariable& variable : save.locals) {
    // Locals are cleared and only non-global names are set, so global variables keep their current
    // values.
    if (!IsGlobalVariableName(variable.name)) variables.Set(variable.name, variable.value);
  }
  saves.captured.locals = save.locals;

  interpreter_.JumpToScript(h.scriptName, "");
  // The read position is restored after the jump, so it applies to the newly loaded script.
  interpreter_.RestoreReadPosition(h.readPosition);
  RestoreWindow(h);

  StrCopy(sound.voice.name, h.voiceName);
  messages.state.fontSizeOffset = h.fontSizeOffset;
  messages.state.fontColor = h.fontColor > kWhite ? h.fontColor & kWhite : kWhite;
  engine_.backgroundColor = h.backgroundColor;
  engine_.backgroundClear = 1;
  StrCopy(interpreter_.Return().name, h.returnName);
  interpreter_.Return().position = h.returnPosition;
  ChoiceState& choice = choices->state;
  choice.count = h.choice.count;
  choice.chosen = h.choice.chosen;
  choice.top = h.choice.top;
  choice.spacing = h.choice.spacing;
  std::memcpy(choice.texts, h.choice.texts, sizeof choice.texts);
  std::memcpy(choice.labels, h.choice.labels, sizeof choice.labels);
  RestoreScene(h);
  RestoreSounds(h);

  messages.state.speaker[0] = '\0';
  messages.state.text[0] = '\0';
  // Page text is emptied first, so only the saved backlog entries are added.
  for (const SavedBacklogEntry& entry : save.backlog) {
    backlog.AddBacklogEntry(entry.voice.c_str(), entry.speaker.c_str(), entry.text.c_str());
  }

  if (engine_.dirtyList) engine_.dirtyList->Clear();
  engine_.ClearDrawLists();
  // Pending dirty rectangles and draw lists are dropped, and then the whole design screen is
  // invalidated once.
  InvalidateDesignRect(0, 0, GetDesignWidth(), GetDesignHeight());
  engine_.shakeX = 0;
  engine_.shakeY = 0;
  SetSceneState(SCENE_GAME, 0);
  FreeSaveThumbnail();
  // RestoreScene zeroes mannerTinted, so the tint is applied again here and its flag is copied to
  // the sound side.
  scene.ApplyMannerTint();
  sound.mannerTinted = scene.model.mannerTinted;
  SetSaveEntryEnabled(1);
}

// The frame is always built once with type 0 and argument 0. It is built a second time with the
// saved novel value only when the saved type or novel is nonzero. The window is shown only if it
// was shown when saved.
void CGame::RestoreWindow(const SaveHeader& h) {
  ResetWindowParts();
  frames.frameType = 0;
  frames.BuildWindowFrame(0);
  frames.frameType = h.frameType;
  if (h.frameType != 0 || h.novel != 0) frames.BuildWindowFrame(static_cast<int>(h.novel));
  if (h.windowShown) frames.ShowMessageWindow(1);
}

// The background name is emptied before SetBackground, and an empty saved name leaves no
// background. Every character is reset to its defaults with the saved position and colour, and
// only slots saved in use are set again by name.
void CGame::RestoreScene(const SaveHeader& h) {
  SceneModel& model = scene.model;
  model.reversal = h.reversal;
  model.mannerTinted = 0;
  for (int k = 0; k < kSaveCharacters; ++k) model.priorities[k] = h.priorities[k];
  model.background[0] = '\0';
  model.backgroundX = h.backgroundX;
  model.backgroundY = h.backgroundY;
  if (h.background[0] != '\0') scene.SetBackground(h.background);
  for (int k = 0; k < kSaveCharacters; ++k) {
    const SavedCharacter& saved = h.characters[k];
    SceneCharacter& character = model.characters[k];
    character = SceneCharacter();
    character.x = saved.x;
    character.y = saved.y;
    character.color = saved.color;
    if (saved.inUse) scene.SetCharacter(k, saved.name);
  }
}

void CGame::RestoreSounds(const SaveHeader& h) {
  sound.music = SoundRecord();
  // Music restarts with start argument 0 and its saved loop flag.
  if (h.music.playing) sound.PlayMusic(h.music.name, 0, static_cast<int>(h.music.loop));
  sound.effects[0] = SoundRecord();
  // Only effect channel 0 is reset, and it replays only if it was playing and looping. Other
  // effect channels are left as they are.
  if (h.effects[0].playing && h.effects[0].loop) sound.PlaySoundEffect(0, h.effects[0].name, 1);
  if (h.voiceName[0] != '\0') {
    sound.StopVoice(0);
    StrCopy(sound.voice.name, h.voiceName);
    sound.voice.speaker = h.voiceSpeaker;
    // The voice is stopped, then replayed with the saved speaker and start argument 0.
    sound.PlayVoice(static_cast<int>(h.voiceSpeaker), h.voiceName, 0);
  } else {
    sound.voice.name[0] = '\0';
  }
}

void CGame::StopMovie() {
  if (engine_.backBuffer) engine_.backBuffer->StopMovie();
}

void CGame::StopAllSounds() {
  if (engine_.mixer) engine_.mixer->StopAll();
}

// The scope prefix calls the free function of the same name rather than this member.
void CGame::FreeAllPartSlots() { ::FreeAllPartSlots(engine_); }
