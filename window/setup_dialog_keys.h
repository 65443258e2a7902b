// What Enter does in the settings dialog, as the platform's own dialogs do it.
#pragma once

enum class EnterAction {
  CloseList,           // a dropped-down list only closes, keeping its highlighted entry
  PressFocusedButton,  // a focused push button is pressed, "Cancel" included
  PressDefaultButton,  // anywhere else Enter means "OK"
};

constexpr EnterAction WhatEnterDoes(bool listDroppedDown, bool focusOnPushButton) {
  if (listDroppedDown) return EnterAction::CloseList;
  return focusOnPushButton ? EnterAction::PressFocusedButton : EnterAction::PressDefaultButton;
}
