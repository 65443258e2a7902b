#include "window/setup_choices.h"

namespace {

template <class E>
std::size_t PreselectValue(E current, E& pending) {
  const std::vector<std::string> entries = ChoiceTexts<E>();
  // Every value of a set has its own entry, so the look-up cannot miss.
  const std::size_t index = FindEntry(entries, std::string(DisplayText(current))).value();
  pending = AllValues<E>()[index];
  return index;
}

}  // namespace

std::optional<std::size_t> FindEntry(const std::vector<std::string>& entries,
                                     const std::string& text) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (EqualIgnoringCase(entries[i], text)) return i;
  return std::nullopt;
}

SetupPreselection PreselectSetup(const std::vector<std::string>& portEntries,
                                 const TComPort& port) {
  SetupPreselection p;
  p.port = FindEntry(portEntries, port.Port());
  // The list's spelling, not the port object's: "OK" then adopts the system's name.
  if (p.port) p.choices.port = portEntries[*p.port];
  p.baudRate = PreselectValue(port.BaudRate(), p.choices.baudRate);
  p.dataBits = PreselectValue(port.DataBits(), p.choices.dataBits);
  p.stopBits = PreselectValue(port.StopBits(), p.choices.stopBits);
  p.parity = PreselectValue(port.Parity().Bits(), p.choices.parity);
  p.flowControl = PreselectValue(port.FlowControl().FlowControl(), p.choices.flowControl);
  return p;
}

void ApplySetupChoices(TComPort& port, const SetupChoices& choices) {
  ComUpdateBracket bracket(port);
  // An open port is re-opened here under a new name; if that fails, the rest is not written.
  port.SetPort(choices.port);
  port.SetBaudRate(choices.baudRate);
  port.SetDataBits(choices.dataBits);
  port.SetStopBits(choices.stopBits);
  port.Parity().SetBits(choices.parity);
  port.FlowControl().SetFlowControl(choices.flowControl);
  bracket.Close();
}

ComUpdateBracket::~ComUpdateBracket() {
  if (!port_) return;
  try {
    port_->EndUpdate();
  } catch (...) {
    // Only reached while an earlier error unwinds; that one is the one to report.
  }
}

void ComUpdateBracket::Close() {
  TComPort* port = port_;
  port_ = nullptr;
  port->EndUpdate();
}
