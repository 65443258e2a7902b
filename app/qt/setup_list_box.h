// A drop-down list of the Setup dialog. On Linux, Qt's own accessible drop-down list is named by
// its current entry ("9600 combo box"), whatever name it was given; this one tells assistive
// technology its name (the label's caption) and keeps the entry as its value.
#pragma once

#include <QComboBox>

class SetupListBox : public QComboBox {
  Q_OBJECT

 public:
  explicit SetupListBox(QWidget* parent);
};
