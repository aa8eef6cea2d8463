/*
 * Shows the kept backlog entries five rows at a time on pictures 200 to 204 and parts 440 to 449,
 * and returns to the game scene when the reader leaves. Setup loads the pictures and draws the
 * newest page, and DrawPage rebuilds the text, voice buttons and knob whenever first changes.
 * RunFrame reads the input words each frame, scrolling from the keys and passing taps to
 * ControlUnderStylus, ShowHighlight and RunControl. first, onPage, voices and highlight carry the
 * screen's state between these calls, and Leave frees everything Setup and DrawPage made.
 */
#include "game/screens/backlog/backlog_screen.h"

#include <algorithm>
#include <cstring>

#include "common/sjis_string.h"
#include "engine/pictures/picture_object.h"
#include "engine/runtime/config_options.h"
#include "engine/runtime/input_state.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/runtime/scene_state.h"
#include "engine/shell/game_engine.h"
#include "engine/shell/picture_part_slots.h"
#include "engine/text/message_window.h"
#include "game/screens/screen_port.h"
#include "game/screens/screen_steps.h"
#include "game/sound/sound_commands.h"
#include "game/sprites/sprite_making.h"

namespace {

constexpr int kBasePicture = 200;   // "LOG_BASE"
constexpr int kPartsPicture = 201;  // "LOG_PARTS"
constexpr int kTextPicture = 202;
constexpr int kLastPicture = 204;
constexpr int kBasePart = 440;
constexpr int kTextPart = 441;
constexpr int kKnobPart = 442;
constexpr int kScrollHighlightPart = 443;
constexpr int kFirstVoicePart = 445;
constexpr int kLastPart = 449;
constexpr std::int32_t kBasePriority = 7;
constexpr std::int32_t kPriority = 6;

constexpr std::int32_t kRowPitch = 110;
constexpr std::int32_t kTextSize = 22;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::size_t kLineBytes = 63;
constexpr int kLinesShown = 3;
constexpr std::int32_t kSpeakerX = 72;
constexpr std::int32_t kSpeakerY = 22;
constexpr std::int32_t kLineX = 168;
constexpr std::int32_t kLineY = 48;
constexpr std::int32_t kLinePitch = 26;

constexpr std::int32_t kVoiceButtonX = 92;
constexpr std::int32_t kVoiceButtonY = 52;
constexpr std::int32_t kVoiceButtonWidth = 40;
constexpr std::int32_t kVoiceButtonHeight = 28;
constexpr std::int32_t kVoiceButtonHitHeight = 26;
constexpr std::int32_t kVoiceButtonSourceY = 258;
constexpr std::int32_t kVoiceButtonLitSourceY = 286;

constexpr std::int32_t kScrollX = 750;
constexpr std::int32_t kScrollWidth = 24;
constexpr std::int32_t kScrollHeight = 30;
// Tops of the four scroll buttons: two at the top of the bar for older entries and two at the
// bottom for newer ones.
constexpr std::int32_t kScrollButtonY[] = {0, 30, 540, 570};
// The knob spans 62 to 62 + 378 + 98 = 538 at most, between the second button's bottom at 60 and
// the third's top at 540.
constexpr std::int32_t kKnobTop = 62;
constexpr std::int32_t kKnobTravel = 378;
constexpr std::int32_t kKnobSourceY = 159;
constexpr std::int32_t kKnobHeight = 98;

bool IsScrollButton(std::uint32_t control) {
  return control >= kBacklogFirstScrollButton && control < kBacklogFirstScrollButton + 4;
}

// Splits text at '/' into lines of at most kLineBytes bytes (a longer run
// goes on in the next line, never splitting a double-byte character).
int SplitLines(const char* text, char (*lines)[kLineBytes + 1], int maxLines) {
  int count = 0;
  std::size_t used = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // Text past maxLines lines is dropped.
  while (*p != '\0' && count < maxLines) {
    if (*p == '/') {
      // A '/' ends the line even when it is empty, so "a//b" gives three lines with the middle one
      // empty.
      lines[count++][used] = '\0';
      used = 0;
      ++p;
      continue;
    }
    // A lead byte right before the terminator counts as one byte, so the copy never reads past the
    // string.
    const std::size_t width = IsSjisLeadByte(*p) && p[1] != '\0' ? 2 : 1;
    if (used + width > kLineBytes) {
      // The character is not consumed here; the next pass puts it first on the new line.
      lines[count++][used] = '\0';
      used = 0;
      continue;
    }
    std::memcpy(&lines[count][used], p, width);
    used += width;
    p += width;
  }
  // A trailing partial line is closed only if it holds bytes, so text ending in '/' adds no extra
  // empty line.
  if (count < maxLines && used > 0) lines[count++][used] = '\0';
  return count;
}

}  // namespace

void CBacklogScreen::Enter() {
  Setup();
  // Keeps the current sub-state, which Leave passes back to SCENE_GAME.
  game_.SetSceneState(SCENE_BACKLOG, game_.Engine().subState);
}

void CBacklogScreen::Setup() {
  CGameEngine& engine = game_.Engine();
  // count is taken once here; entries added while the screen is open are not shown until it is
  // entered again.
  count = game_.Backlog().KeptCount();
  engine.pictureSlots.LoadNeededPicture(kBasePicture, "LOG_BASE", 1, "backlog screen");
  CreateFullScreenSprite(engine, kBasePart, kBasePicture, kBasePriority);
  engine.pictureSlots.LoadNeededPicture(kPartsPicture, "LOG_PARTS", 1, "backlog screen");
  first = 0;
  DrawPage();
  // Loading and saving stay off until Leave turns them back on.
  game_.SetLoadSaveEnabled(0);
}

void CBacklogScreen::DrawPage() {
  CGameEngine& engine = game_.Engine();
  // A redraw drops any highlight; RunControl restores a scroll button's highlight after calling
  // this.
  highlight = kBacklogNoControl;
  // The scroll highlight part 443 is not freed here, so a lit scroll button stays lit across a
  // page step.
  FreePartRange(engine, kFirstVoicePart, kLastPart);
  FreePartSlot(engine, kTextPart, 1);
  FreePartSlot(engine, kKnobPart, 1);
  engine.pictureSlots.CreateBlankPictureSlot(kTextPicture, kDesignWidth, kDesignHeight);
  CreateFullScreenSprite(engine, kTextPart, kTextPicture, kPriority);
  std::memset(voices, 0, sizeof voices);
  // Relies on first never exceeding count, which the scrolling in RunFrame and RunControl keeps,
  // since the subtraction is unsigned.
  onPage = std::min(count - first, kBacklogRows);
  CImage* textPicture = engine.pictureSlots.Get(kTextPicture);
  const auto factor = static_cast<std::int32_t>(TextAntiAliasLevel(engine.options)) + 1;
  const auto shadow = static_cast<std::int32_t>(engine.options[MESSAGE_SADOW]);
  auto render = [&](const char* line, std::int32_t x, std::int32_t y) {
    if (textPicture != nullptr && engine.messageWindow) {
      engine.messageWindow->RenderTextToImage(*textPicture, line, kTextSize, 0, kWhite, x, y, factor, shadow);
    }
  };
  for (std::uint32_t j = 0; j < onPage; ++j) {
    char voice[kBacklogVoiceSize];
    char speaker[kBacklogSpeakerSize];
    char text[kBacklogTextSize];
    // An entry that cannot be read leaves its row blank and without a voice button.
    if (game_.Backlog().GetBacklogEntry(static_cast<std::int32_t>(first + j), &voice, &speaker, &text) < 0) continue;
    // Entry first + j goes to row onPage - 1 - j, so j = 0, the newest shown, sits on the bottom
    // row; with onPage 5 it is row 4 at top 440.
    const auto r = static_cast<std::int32_t>(onPage - 1 - j);
    const std::int32_t top = kRowPitch * r;
    char lines[kLinesShown][kLineBytes + 1];
    const int lineCount = SplitLines(text, lines, kLinesShown);
    for (int m = 0; m < lineCount; ++m) render(lines[m], kLineX, top + kLineY + kLinePitch * m);
    if (speaker[0] != '\0') render(speaker, kSpeakerX, top + kSpeakerY);
    if (voice[0] == '\0') continue;
    // voices is indexed by screen row, the same index ControlUnderStylus returns for a voice
    // button.
    StrCopy(voices[r], sizeof voices[r], voice);
    CreateImageSprite(engine, kFirstVoicePart + r, kPartsPicture, 0, kVoiceButtonSourceY, kVoiceButtonWidth,
                      kVoiceButtonHeight, kVoiceButtonX, top + kVoiceButtonY, 0, 0, kPriority);
  }
  // count > 5 keeps first at most count - 5, so the offset stays in 0..378.
  knobOffset =
      count > kBacklogRows ? kKnobTravel - static_cast<std::int32_t>(first * kKnobTravel / (count - kBacklogRows)) : 0;
  // With count 15 and first 5 the offset is 378 - 5 * 378 / 10 = 189, halfway; first 0 puts the
  // knob at the bottom.
  CreateImageSprite(engine, kKnobPart, kPartsPicture, 0, kKnobSourceY, kScrollWidth, kKnobHeight, kScrollX,
                    kKnobTop + knobOffset, 0, 0, kPriority);
}

std::uint32_t CBacklogScreen::ControlUnderStylus() const {
  const CGameEngine& engine = game_.Engine();
  std::uint32_t control = kBacklogNoControl;
  // The loop goes on after a hit, so a later match overrides an earlier one.
  for (std::uint32_t k = 0; k < 4; ++k) {
    if (IsStylusInDesignRect(engine, kScrollX, kScrollButtonY[k], kScrollWidth, kScrollHeight)) {
      control = kBacklogFirstScrollButton + k;
    }
  }
  // A voice button hit is checked after the scroll buttons, so it wins over them; rows without a
  // voice are skipped.
  for (std::uint32_t row = 0; row < kBacklogRows; ++row) {
    if (voices[row][0] == '\0') continue;
    // The hit box is 26 high, two less than the drawn button.
    if (IsStylusInDesignRect(engine, kVoiceButtonX, kVoiceButtonY + kRowPitch * static_cast<std::int32_t>(row),
                             kVoiceButtonWidth, kVoiceButtonHitHeight)) {
      control = row;
    }
  }
  return control;
}

void CBacklogScreen::ShowHighlight(std::uint32_t previous) {
  CGameEngine& engine = game_.Engine();
  // Only scroll buttons use part 443, so it is freed only when the old highlight was one.
  if (IsScrollButton(previous)) FreePartSlot(engine, kScrollHighlightPart, 1);
  if (IsScrollButton(highlight)) {
    const std::uint32_t k = highlight - kBacklogFirstScrollButton;
    // The lit image of scroll button k is read from source y 30 * k of the parts picture.
    CreateImageSprite(engine, kScrollHighlightPart, kPartsPicture, 0, kScrollHeight * static_cast<std::int32_t>(k),
                      kScrollWidth, kScrollHeight, kScrollX, kScrollButtonY[k], 0, 0, kPriority);
  }
  auto voiceButton = [&](std::uint32_t row, std::int32_t sourceY) {
    const auto r = static_cast<std::int32_t>(row);
    CreateImageSprite(engine, kFirstVoicePart + r, kPartsPicture, 0, sourceY, kVoiceButtonWidth, kVoiceButtonHeight,
                      kVoiceButtonX, kRowPitch * r + kVoiceButtonY, 0, 0, kPriority);
  };
  // Redrawing the old row with the unlit image and the new row with the lit image on the same part
  // replaces each button's sprite.
  if (previous < kBacklogRows) voiceButton(previous, kVoiceButtonSourceY);
  if (highlight < kBacklogRows) voiceButton(highlight, kVoiceButtonLitSourceY);
}

void CBacklogScreen::RunFrame() {
  CGameEngine& engine = game_.Engine();
  std::uint32_t* words = engine.input.words.data();
  // h is the highlight as the frame began, before keys or a tap change it.
  const std::uint32_t h = highlight;
  // A press of A or right closes the screen at once, before any scrolling or tap this frame.
  if (words[INPUT_A] == 1 || words[INPUT_RIGHT] == 1) {
    words[INPUT_A] = 0;
    words[INPUT_RIGHT] = 0;
    Leave();
    return;
  }
  // Up shows one entry older only while older entries remain past the page.
  if (words[INPUT_UP] == 1 && OlderRemain()) {
    words[INPUT_UP] = 0;
    ++first;
    DrawPage();
    FreePartSlot(engine, kScrollHighlightPart, 1);
  }
  if (words[INPUT_DOWN] == 1) {
    words[INPUT_DOWN] = 0;
    // Down on the newest page leaves the screen instead of scrolling.
    if (first == 0) {
      Leave();
      return;
    }
    --first;
    DrawPage();
    FreePartSlot(engine, kScrollHighlightPart, 1);
  }
  // The rest runs only on a tap.
  if (words[INPUT_TAP] != 1) return;
  const std::uint32_t previous = highlight;
  highlight = ControlUnderStylus();
  if (highlight != previous) ShowHighlight(previous);
  words[INPUT_TAP] = 0;
  // A control runs only when the tap lands on the one already highlighted, so the first tap
  // highlights and a second tap on it acts; a tap on empty space with nothing highlighted reaches
  // RunControl but does nothing there.
  if (highlight != h) return;
  RunControl();
}

void CBacklogScreen::RunControl() {
  if (highlight < kBacklogRows) {
    // Plays the voice saved for that row when the page was drawn.
    game_.Sound().PlayVoice(0, voices[highlight], 1);
    return;
  }
  if (!IsScrollButton(highlight)) return;
  // The page step clears the highlight; a scroll button keeps its own and
  // its part, so each further tap scrolls once more.
  const std::uint32_t kept = highlight;
  // Buttons 10 and 11 go to older entries and do nothing once the oldest is shown; 12 and 13 go to
  // newer ones and leave the screen from the newest page.
  if (highlight < kBacklogFirstScrollButton + 2) {
    if (!OlderRemain()) return;
    ++first;
  } else {
    if (first == 0) {
      Leave();
      return;
    }
    --first;
  }
  DrawPage();
  highlight = kept;
}

void CBacklogScreen::Leave() {
  CGameEngine& engine = game_.Engine();
  // Frees every part and picture the screen used, including the scroll highlight part.
  FreePartRange(engine, kBasePart, kLastPart);
  FreePictureRange(engine, kBasePicture, kLastPicture);
  RestoreWindowAfterScreen(engine, game_.Frames(), 1);
  game_.SetLoadSaveEnabled(1);
  game_.SetSceneState(SCENE_GAME, engine.subState);
}
