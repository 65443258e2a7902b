// The serial settings dialog: six drop-down lists pre-selected from a port object, whose choices
// "OK" hands back for writing; "Cancel" and the close box drop them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "serial/com_port.h"
#include "serial/com_setup_choices.h"

class QComboBox;
class QKeyEvent;
class QShowEvent;

// Where the Port list's names come from; the real source is ListSerialPorts.
using PortListSource = std::function<std::vector<std::string>()>;

class TComSetupFrm : public QDialog {
  Q_OBJECT

 public:
  // Reads the port list once, fills the lists and pre-selects them from the port's settings.
  TComSetupFrm(const TComPort& port, const PortListSource& listPorts, QWidget* parent = nullptr);

  // The pending values: the pre-selection, changed by every pick.
  const SetupChoices& Choices() const { return choices_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QComboBox* AddList(QWidget* group, const char* name, const char* caption, int top,
                     const std::vector<std::string>& entries);
  void CentreOnScreen();

  std::vector<std::string> portEntries_;
  SetupChoices choices_;
};

// Opens the dialog for the port modally and, after "OK", writes the choices (errors pass on).
// The dialog is destroyed before this returns, on every path.
void ShowSetupDialog(TComPort& port, const PortListSource& listPorts);
