/*
 * Appends each box to shown before calling the optional onShow, so the hook finds its own box as
 * the last entry.
 */
#include "app_test_support.h"

void RecordingBoxes::ShowError(QWidget* owner, const QString& caption, const QString& text) {
  shown.push_back({ShownBox::Error, owner, caption, text});
  if (onShow) onShow(shown.back());
}

void RecordingBoxes::ShowMessage(QWidget* owner, const QString& caption, const QString& text) {
  shown.push_back({ShownBox::Message, owner, caption, text});
  if (onShow) onShow(shown.back());
}

RecordingBoxes& AppBoxes() { return dynamic_cast<RecordingBoxes&>(TestApp().Boxes()); }
