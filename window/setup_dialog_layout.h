// The settings dialog's fixed layout: group box, labels, lists and buttons with their texts.
#pragma once

#include "window/layout.h"
#include "window/setup_form.h"

namespace setup_dialog_layout {

inline constexpr char kTitle[] = "Setup";
inline constexpr char kFontFace[] = "MS Sans Serif";
inline constexpr int kFontPixelHeight = 11;

inline constexpr LayoutSize kClientSize{231, 216};
inline constexpr LayoutRect kGroupBox{8, 8, 217, 169};
inline constexpr char kGroupCaption[] = " Settings ";
inline constexpr LayoutRect kOkButton{70, 184, 75, 25};
inline constexpr LayoutRect kCancelButton{150, 184, 75, 25};
inline constexpr char kOkText[] = "OK";
inline constexpr char kCancelText[] = "Cancel";

// Within the group box. A label takes the size of its text; these are its width and height at
// 96 dots per inch in the dialog's font.
// accessKey: the letter of the caption that Alt takes to the list (underlined), as labels of
// the platform's dialogs have one; the buttons have none ("OK" and "Cancel" never do).
struct ListRow {
  SetupList list;
  const char* caption;
  LayoutRect label;
  LayoutRect box;
  char accessKey;
};

inline constexpr ListRow kRows[kSetupListCount] = {
    {SetupList::Port, "Port", {8, 24, 19, 13}, {80, 16, 129, 21}, 'P'},
    {SetupList::BaudRate, "Baud rate", {8, 48, 46, 13}, {80, 40, 129, 21}, 'B'},
    {SetupList::DataBits, "Data bits", {8, 72, 42, 13}, {80, 64, 129, 21}, 'D'},
    {SetupList::StopBits, "Stop bits", {8, 96, 41, 13}, {80, 88, 129, 21}, 'S'},
    {SetupList::Parity, "Parity", {8, 120, 26, 13}, {80, 112, 129, 21}, 'r'},
    {SetupList::FlowControl, "Flow control", {8, 144, 57, 13}, {80, 136, 129, 21}, 'F'},
};

}  // namespace setup_dialog_layout
