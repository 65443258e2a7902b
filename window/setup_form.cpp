/*
 * Carries the dialog's state from the port to the lists and back. The constructor fills the lists
 * and takes over the pre-selection, Pick changes a list's shown entry together with its pending
 * value, and ShowSetupDialog writes the pending values to the port once the dialog has returned
 * true.
 */
#include "window/setup_form.h"

#include <utility>

namespace {

// Entry i is value i because ChoiceTexts builds the texts in the order of AllValues; an entry past
// the end leaves pending as it was.
template <class E>
void PickValue(std::size_t entry, E& pending) {
  const auto& values = AllValues<E>();
  if (entry < values.size()) pending = values[entry];
}

}  // namespace

SetupForm::SetupForm(const TComPort& port, std::vector<std::string> portNames) {
  entries_[Index(SetupList::Port)] = std::move(portNames);
  entries_[Index(SetupList::BaudRate)] = ChoiceTexts<TBaudRate>();
  entries_[Index(SetupList::DataBits)] = ChoiceTexts<TDataBits>();
  entries_[Index(SetupList::StopBits)] = ChoiceTexts<TStopBits>();
  entries_[Index(SetupList::Parity)] = ChoiceTexts<TParityBits>();
  entries_[Index(SetupList::FlowControl)] = ChoiceTexts<TFlowControl>();

  // Needs the Port list already filled: portNames has been moved from, so the names are looked up
  // in entries_.
  const SetupPreselection pre = PreselectSetup(entries_[Index(SetupList::Port)], port);
  selected_[Index(SetupList::Port)] = pre.port;
  selected_[Index(SetupList::BaudRate)] = pre.baudRate;
  selected_[Index(SetupList::DataBits)] = pre.dataBits;
  selected_[Index(SetupList::StopBits)] = pre.stopBits;
  selected_[Index(SetupList::Parity)] = pre.parity;
  selected_[Index(SetupList::FlowControl)] = pre.flowControl;
  choices_ = pre.choices;
}

void SetupForm::Pick(SetupList list, std::size_t entry) {
  if (entry >= Entries(list).size()) return;
  selected_[Index(list)] = entry;
  switch (list) {
    case SetupList::Port:
      choices_.port = Entries(list)[entry];
      break;
    case SetupList::BaudRate:
      PickValue(entry, choices_.baudRate);
      break;
    case SetupList::DataBits:
      PickValue(entry, choices_.dataBits);
      break;
    case SetupList::StopBits:
      PickValue(entry, choices_.stopBits);
      break;
    case SetupList::Parity:
      PickValue(entry, choices_.parity);
      break;
    case SetupList::FlowControl:
      PickValue(entry, choices_.flowControl);
      break;
  }
}

void ShowSetupDialog(TComPort& port, SetupDialogView& view, const PortListSource& listPorts) {
  std::optional<SetupChoices> chosen;
  {
    SetupForm form(port, listPorts());
    // Copied, since Choices() refers into the form, which ends with this block.
    if (view.RunSetupDialog(form)) chosen = form.Choices();
  }
  // The dialog is gone before anything is written, so an error box raised by the writing never
  // appears over it.
  if (chosen) ApplySetupChoices(port, *chosen);
}
