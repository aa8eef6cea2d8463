/*
 * Builds, shows and tears down the message window's visuals: the frame, name plate, speaker name,
 * page-end icon and button highlight as part sprites at fixed sprite indices, drawn from fixed
 * picture slots, plus the engine's CMessageWindow object. BuildWindowFrame is the hub:
 * ResetWindowParts, SetWindowType and SetFrameType all end in it, and it reads frameType and
 * shown, so those must be set before it runs. The shown field keeps the window object and every
 * window sprite visible or hidden together. Each sprite is freed before it is made again, and
 * iconShown and selectedButton stop repeated calls from rebuilding what is already up.
 */
#include "game/frames/window_frames.h"

#include <memory>

#include "common/sjis_string.h"
#include "engine/runtime/runtime_globals.h"
#include "engine/shell/engine_base.h"
#include "engine/shell/picture_part_slots.h"
#include "engine/text/message_window.h"
#include "game/sprites/sprite_making.h"

namespace {

constexpr int kPartsPicture = 1;
constexpr std::int32_t kFramePriority = 6;
constexpr std::int32_t kPartPriority = 5;
// 429 + 171 = 600: the WINDOW strip's lower edge.
constexpr std::int32_t kStripTop = 429;
constexpr std::int32_t kStripHeight = 171;
constexpr const char* kWindowFrames[] = {"M_frame_A", "M_frame_B", "M_frame_C"};
constexpr const char* kWindowParts = "WIN_PARTS";
constexpr const char* kNamePlate = "M_frame_name";

// The text layout of both layouts.
constexpr std::int32_t kFontSize = 24;
constexpr std::int32_t kTextOriginX = 0;
constexpr std::int32_t kTextOriginY = 66;
constexpr std::int32_t kCharSpacing = 0;
constexpr std::int32_t kLineSpacing = 8;
constexpr std::uint32_t kWaitFactor = 24;
constexpr std::int32_t kCharsPerLine = 48;
constexpr std::int32_t kLines = 3;

// The speaker's name: where it sits from the window's origin and the
// picture it is rendered into, wide enough for the longest name read.
constexpr std::int32_t kNameOffsetX = 76;
constexpr std::int32_t kNameOffsetY = 3;
constexpr std::int32_t kNameFontSize = 24;
constexpr std::uint32_t kNameColour = 0x00FFFFFF;
// 16 × 24 = 384 pixels across, room for 16 glyphs of the name font.
constexpr std::int32_t kNamePictureWidth = 16 * kNameFontSize;
constexpr std::int32_t kNamePictureHeight = 32;

}  // namespace

void CWindowFrames::BuildWindowFrame(int novelLayout) {
  // The old frame sprite and its picture go first. In WINDOW mode a frameType outside 0..2 leaves
  // no frame sprite, but the window object below is still made.
  FreePartSlot(engine_, kFrameSprite, 1);
  engine_.pictureSlots.FreePictureSlot(kFrameSlot);
  novel = novelLayout != 0;
  const std::int32_t top = novel ? 0 : kStripTop;
  const std::int32_t height = novel ? kDesignHeight : kStripHeight;
  const char* picture = nullptr;
  if (novel) {
    picture = "M_frame_NVL";
  } else if (frameType >= 0 && frameType < 3) {
    picture = kWindowFrames[frameType];
  }
  if (picture != nullptr) {
    engine_.pictureSlots.LoadNeededPicture(kFrameSlot, picture, kPartsPicture, "message window");
    CreateImageSprite(engine_, kFrameSprite, kFrameSlot, 0, 0, kDesignWidth, height, 0, top, 0, 0, kFramePriority);
  }

  // Replacing the pointer destroys any previous window, so every text setting below is applied
  // again on each rebuild.
  engine_.messageWindow = std::make_unique<CMessageWindow>();
  CMessageWindow& window = *engine_.messageWindow;
  window.Setup(0, top, kDesignWidth, height);
  window.SetFontSize(kFontSize);
  window.SetTextOrigin(kTextOriginX, kTextOriginY);
  window.SetSpacing(kCharSpacing, kLineSpacing);
  window.SetWaitFactor(kWaitFactor);
  window.SetLineLimits(kCharsPerLine, kLines);

  // Visibility follows shown instead of being forced on. A rebuild in mid-scene, such as
  // SetFrameType, keeps the window hidden or shown as it was.
  window.SetVisible(shown != 0);
  if (CSpritePart* frame = engine_.sprites[kFrameSprite].get()) frame->SetVisible(shown != 0);
  pageOpen = 0;
}

void CWindowFrames::ResetWindowParts() {
  novel = 0;
  // The parts and plate pictures are loaded before the rebuild. Setting redrawRequest makes the
  // next SelectWindowButton redraw even when it asks for the button already recorded.
  engine_.pictureSlots.LoadNeededPicture(kWindowPartsSlot, kWindowParts, kPartsPicture, "message window");
  engine_.pictureSlots.LoadNeededPicture(kNamePlateSlot, kNamePlate, kPartsPicture, "message window");
  redrawRequest = 1;
  selectedButton = -1;
  shown = 0;
  iconShown = 0;
  pageOpen = 0;
  BuildWindowFrame(0);
}

void CWindowFrames::DecodeWindowPartsAhead() {
  CPictureSlots& pictures = engine_.pictureSlots;
  pictures.DecodeAhead(kWindowParts);
  pictures.DecodeAhead(kNamePlate);
  // Only a WINDOW frame picture is queued; the NOVEL frame is not.
  if (frameType >= 0 && frameType < 3) pictures.DecodeAhead(kWindowFrames[frameType]);
}

void CWindowFrames::SetWindowSpritesVisible(int on) {
  for (int index :
       {kFrameSprite, kNamePlateSprite, kSpeakerNameSprite, kPageEndIconSprite, kExtraWindowSprite, kButtonSprite}) {
    if (CSpritePart* part = engine_.sprites[static_cast<std::size_t>(index)].get()) part->SetVisible(on);
  }
}

int CWindowFrames::ShowMessageWindow(int show) {
  // Marks y 414..600 for redraw on every call, even when nothing changes. This covers the strip
  // and the plate at y 420.
  engine_.InvalidateDesignRect(0, 414, kDesignWidth, 186);
  const std::uint32_t wanted = show != 0;
  // Only a real change touches the window and its sprites, but the text-hidden mark below is
  // cleared every time.
  if (shown != wanted) {
    if (engine_.messageWindow) engine_.messageWindow->SetVisible(static_cast<int>(wanted));
    SetWindowSpritesVisible(static_cast<int>(wanted));
    shown = wanted;
  }
  if (engine_.messageWindow) engine_.messageWindow->textHidden = 0;
  return 1;
}

void CWindowFrames::DestroyMessageWindow() {
  engine_.messageWindow.reset();
  shown = 0;
  iconShown = 0;
  pageOpen = 0;
}

void CWindowFrames::ShowNamePlate(const char* name) {
  RemoveSpeakerName();
  // The plate always goes to design (0, 420), 368×49 from its picture, whatever the layout. It is
  // made even when name is null or there is no window, and then stays without a name.
  CSpritePart* plate =
      CreateImageSprite(engine_, kNamePlateSprite, kNamePlateSlot, 0, 0, 368, 49, 0, 420, 0, 0, kFramePriority);
  if (plate == nullptr || name == nullptr || !engine_.messageWindow) return;
  engine_.pictureSlots.CreateBlankPictureSlot(kSpeakerNameSlot, kNamePictureWidth, kNamePictureHeight);
  CImage* picture = engine_.pictureSlots.Get(kSpeakerNameSlot);
  if (picture == nullptr) return;
  // The option's anti-alias level is offset by one before it is passed on, and the shadow flag
  // comes straight from the options.
  engine_.messageWindow->RenderTextToImage(*picture, name, kNameFontSize, 0, kNameColour, 0, 0,
                                           static_cast<std::int32_t>(TextAntiAliasLevel(engine_.options)) + 1,
                                           static_cast<std::int32_t>(engine_.options[MESSAGE_SADOW]));
  // The name sits at (76, top + 3): (76, 432) in WINDOW, (76, 3) in NOVEL.
  const std::int32_t top = novel ? 0 : kStripTop;
  if (CSpritePart* shown = CreateImageSprite(engine_, kSpeakerNameSprite, kSpeakerNameSlot, 0, 0, -1, -1, kNameOffsetX,
                                             top + kNameOffsetY, 0, 0, kPartPriority)) {
    // The name takes the plate's current visibility, so a hidden window keeps it hidden.
    shown->SetVisible(static_cast<int>(plate->visible));
  }
}

void CWindowFrames::RemoveNamePlate() {
  // The plate is hidden before its slot is freed, and the speaker name goes with it.
  if (CSpritePart* plate = engine_.sprites[kNamePlateSprite].get()) plate->SetVisible(0);
  FreePartSlot(engine_, kNamePlateSprite, 1);
  RemoveSpeakerName();
}

void CWindowFrames::RemoveSpeakerName() {
  FreePartSlot(engine_, kSpeakerNameSprite, 1);
  engine_.pictureSlots.FreePictureSlot(kSpeakerNameSlot);
}

void CWindowFrames::PageEndIcon(int show) {
  if (show && !iconShown) {
    // Source (0, 52), 48×42, drawn at (694, 526) from the window parts picture.
    if (CSpritePart* icon = CreateImageSprite(engine_, kPageEndIconSprite, kWindowPartsSlot, 0, 52, 48, 42, 694, 526, 0,
                                              0, kPartPriority)) {
      icon->node.reserved |= kPageEndIconLayerFlag;
      for (int k = 0; k < kPageEndIconFrames; ++k) {
        // Frame k takes source x 48k and shows for 100 ms before frame (k + 1) % 7. So frame 6
        // (source x 288) hands back to frame 0, and the icon loops.
        icon->SetAnimationFrame(k, static_cast<std::uint16_t>((k + 1) % kPageEndIconFrames), kPageEndIconFrameMs,
                                kWindowPartsSlot, 48 * k, 52, 48, 42, 0, 0, k == 0 ? 0 : -1);
      }
      icon->StartAnimation(0);
    }
    iconShown = 1;
  } else if (!show && iconShown) {
    if (CSpritePart* icon = engine_.sprites[kPageEndIconSprite].get()) {
      // The animation is stopped and the icon hidden before the slot is freed.
      icon->StopAnimation();
      icon->SetVisible(0);
    }
    FreePartSlot(engine_, kPageEndIconSprite, 1);
    iconShown = 0;
  }
}

void CWindowFrames::SelectWindowButton(int n) {
  // A repeat of the recorded button is skipped unless a reset asked for a redraw.
  if (n == selectedButton && !redrawRequest) return;
  FreePartSlot(engine_, kButtonSprite, 1);
  // Button n takes source x 96n and goes to (112 + 96n, 576); n = 2 gives source x 192 at x 304.
  // An n outside 0..5 only clears the highlight, yet it is still recorded.
  if (n >= 0 && n < kWindowButtons) {
    CreateImageSprite(engine_, kButtonSprite, kWindowPartsSlot, 96 * n, 0, 96, 26, 112 + 96 * n, 576, 0, 0,
                      kPartPriority);
  }
  selectedButton = n;
  redrawRequest = 0;
}

// Keywords of the script ignore ASCII case, as every tag argument does.
void CWindowFrames::SetWindowType(const char* mode) { BuildWindowFrame(StrEqualNoCase(mode, "NOVEL") != 0); }

void CWindowFrames::SetFrameType(std::int32_t type) {
  frameType = type;
  // In NOVEL layout the type is only stored, and the next WINDOW build uses it.
  if (!novel) BuildWindowFrame(0);
}
