// Acts on the settings dialog while ShowSetupDialog runs its modal loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QComboBox>
#include <QPushButton>

#include "app/qt/com_setup_frm.h"

class SetupDialogDriver {
 public:
  using Action = std::function<void(TComSetupFrm&)>;

  // Runs act on the dialog as soon as it is up. If act leaves it open, the driver notes that and
  // cancels it, so a faulty dialog fails the test instead of hanging it.
  explicit SetupDialogDriver(Action act);
  ~SetupDialogDriver();

  bool SawDialog() const { return sawDialog_; }
  bool LeftOpen() const { return leftOpen_; }

 private:
  void Poll();

  Action act_;
  int attempts_ = 0;
  bool sawDialog_ = false;
  bool leftOpen_ = false;
  bool done_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The dialog's controls by name.
QComboBox* List(TComSetupFrm& dialog, const char* name);
QPushButton* Button(TComSetupFrm& dialog, const char* name);
// The entries of a list, and the text it shows selected ("" for none).
QStringList Entries(QComboBox* list);
// Selects the entry with this text as a user would, by keyboard: focus, then arrow keys.
void PickByKeyboard(QComboBox* list, const QString& text);
// True while any settings dialog exists.
bool AnySetupDialogAlive();
