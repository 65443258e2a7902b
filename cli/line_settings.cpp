/*
 * Copies the settings into one port object through its setters, with the name passed apart so that
 * many ports can share one set of settings.
 */
#include "cli/line_settings.h"

void ApplyLineSettings(TComPort& port, const std::string& name, const CliSettings& settings) {
  port.SetEvents(TComEvents{});
  port.SetPort(name);
  port.SetBaudRate(settings.baud.choice);
  // With a listed rate, customRate holds only its default and is not passed on.
  if (settings.baud.choice == brCustom) port.SetCustomBaudRate(settings.baud.customRate);
  port.SetDataBits(settings.dataBits);
  port.SetStopBits(settings.stopBits);
  port.Parity().SetBits(settings.parity);
  switch (settings.flow) {
    case CliFlow::None:
      port.FlowControl().SetFlowControl(fcNone);
      break;
    case CliFlow::XonXoff:
      port.FlowControl().SetFlowControl(fcSoftware);
      break;
    case CliFlow::RtsCts:
      port.FlowControl().SetFlowControl(fcHardware);
      break;
    case CliFlow::DtrDsr:
      // The DTR/DSR settings are laid over the preset, so they follow it.
      port.FlowControl().SetFlowControl(fcNone);
      port.FlowControl().SetControlDTR(dtrHandshake);
      port.FlowControl().SetOutDSRFlow(true);
      break;
  }
}
