// What the views of one page window share: the off-screen pixmap the
// redraws compose in, the background tile, and the caret.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct ImageEntry;

struct TopWindowState {
  XvtWindow offscreen = NULL_WIN;   // as large as the root view's pane, made on first use
  XvtWindow tilePixmap = NULL_WIN;  // the background picture at its natural size
  int16_t tileWidth = 0;
  int16_t tileHeight = 0;
  ImageEntry* tileEntry = nullptr;  // the entry the tile was made from
  uint32_t flags = 0;               // kTopRedrawStarted
  int16_t caretX = 0;               // left and bottom edge, window coordinates
  int16_t caretY = 0;
  int16_t caretWidth = 0;
  int16_t caretHeight = 0;
  uint32_t caretFlags = 0;          // bit 0 wanted, bit 1 focus, bit 2 drawn
  int16_t caretTicks = 0;
  // The modeless element dialogs open over the window, one per kind (set
  // by the dialog's owner when it opens one, cleared when it closes).
  XvtWindow elementDialogs[11] = {};
  // The number the next form control of the window takes (1000 onwards;
  // 0 until the first); numbers are never used twice.
  int16_t nextControlId = 0;
  // A drag is scrolling the pane (its pointer lies outside it); applets
  // laid out meanwhile wait to be started.
  bool autoScrolling = false;
  // Applet placeholders were made without starting their applets; the
  // page window starts them once nothing holds them back.
  bool pendingApplets = false;
};

// The slots of TopWindowState::elementDialogs.
enum ElementDialogSlot : int {
  kDlgRadioButton, kDlgCheckbox, kDlgResetButton, kDlgSubmitButton, kDlgTextField, kDlgTextArea,
  kDlgSelectionList, kDlgImageField, kDlgImage, kDlgLink, kDlgApplet, kElementDialogSlots
};

constexpr uint32_t kTopRedrawStarted = 1u << 6;
