// The settings dialog without its widgets: the six lists with their entries, the entry each shows
// selected, and the pending values that "OK" writes. A front end draws it and reports picks.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "serial/com_port.h"
#include "window/setup_choices.h"

// The lists in tab order.
enum class SetupList { Port, BaudRate, DataBits, StopBits, Parity, FlowControl };
inline constexpr std::size_t kSetupListCount = 6;

// Where the Port list's names come from; the real source is ListSerialPorts.
using PortListSource = std::function<std::vector<std::string>()>;

class SetupForm {
 public:
  // Fills the lists (the port names as given) and pre-selects them from the port's settings.
  SetupForm(const TComPort& port, std::vector<std::string> portNames);

  const std::vector<std::string>& Entries(SetupList list) const { return entries_[Index(list)]; }
  // The entry shown selected: none only in a Port list that lacks the port's name.
  std::optional<std::size_t> Selected(SetupList list) const { return selected_[Index(list)]; }
  // The user selected an entry: that list's pending value becomes the entry's choice. An index
  // beyond the list is ignored.
  void Pick(SetupList list, std::size_t entry);
  // The pending values.
  const SetupChoices& Choices() const { return choices_; }

 private:
  static std::size_t Index(SetupList list) { return static_cast<std::size_t>(list); }

  std::array<std::vector<std::string>, kSetupListCount> entries_;
  std::array<std::optional<std::size_t>, kSetupListCount> selected_;
  SetupChoices choices_;
};

// What a front end does for the dialog.
class SetupDialogView {
 public:
  virtual ~SetupDialogView() = default;
  // Shows the dialog for the form modally, reporting each pick to form.Pick, and destroys it
  // before returning. True when it was closed with "OK"; "Cancel" and the close box give false.
  virtual bool RunSetupDialog(SetupForm& form) = 0;
};

// Opens the dialog for the port: reads the port list once, builds the form and has the view show
// it; after "OK", writes the pending values into the port (ApplySetupChoices), once the dialog
// is gone. Errors of the writing pass on.
void ShowSetupDialog(TComPort& port, SetupDialogView& view, const PortListSource& listPorts);
