// What the settings dialog shows and writes, without the dialog: the entries of its lists, the
// pre-selection from a port object, and the writing of the chosen values into it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "serial/com_port.h"
#include "serial/com_values.h"
#include "serial/line_start.h"

// The pending value of each list: what "OK" writes.
struct SetupChoices {
  std::string port;  // empty until a listed name is selected
  TBaudRate baudRate = kLineStart.baudRate;
  TDataBits dataBits = kLineStart.dataBits;
  TStopBits stopBits = kLineStart.stopBits;
  TParityBits parity = kLineStart.parity;
  TFlowControl flowControl = kLineStart.flowControl;
  bool operator==(const SetupChoices&) const = default;
};

// The entry each list shows selected when the dialog opens (none for a port that is not
// listed; the other five always find theirs), and the pending values that go with them.
struct SetupPreselection {
  std::optional<std::size_t> port;
  std::size_t baudRate = 0;
  std::size_t dataBits = 0;
  std::size_t stopBits = 0;
  std::size_t parity = 0;
  std::size_t flowControl = 0;
  SetupChoices choices;
};

// The entries of a value list: the display texts in the set's order, so entry i is value i.
template <class E>
std::vector<std::string> ChoiceTexts() {
  std::vector<std::string> texts;
  for (E value : AllValues<E>()) texts.emplace_back(DisplayText(value));
  return texts;
}

// The first entry equal to text, letter case ignored.
std::optional<std::size_t> FindEntry(const std::vector<std::string>& entries,
                                     const std::string& text);

// Pre-selects from the port object's current settings, given the Port list's entries.
SetupPreselection PreselectSetup(const std::vector<std::string>& portEntries, const TComPort& port);

// Writes the choices inside one update bracket, in the order port name, baud rate, data bits,
// stop bits, parity, flow-control preset. Each setter keeps its own rule: an unchanged value
// (the port name compared letter case counting) is not written again, while the preset always
// is. The bracket is closed on every path; the first error passes on.
void ApplySetupChoices(TComPort& port, const SetupChoices& choices);

// Holds a port's update bracket open; Close() ends it and lets its errors out, the destructor
// ends it quietly when an error is already on its way.
class ComUpdateBracket {
 public:
  explicit ComUpdateBracket(TComPort& port) : port_(&port) { port.BeginUpdate(); }
  ~ComUpdateBracket();
  ComUpdateBracket(const ComUpdateBracket&) = delete;
  ComUpdateBracket& operator=(const ComUpdateBracket&) = delete;
  void Close();

 private:
  TComPort* port_;
};
