/*
 * Converts between a flow-control preset and the four separate settings behind it, using one table
 * for both directions, and evens out queue sizes.
 */
#include "serial/com_settings.h"

namespace {

struct PresetRow {
  TFlowControl preset;
  TRTSFlowControl controlRTS;
  bool outCTSFlow;
  bool xonXoffIn;
  bool xonXoffOut;
};

constexpr PresetRow kPresetRows[] = {
    {fcHardware, rtsHandshake, true, false, false},
    {fcSoftware, rtsDisable, false, true, true},
    {fcNone, rtsDisable, false, false, false},
};

}  // namespace

TFlowControl ReadFlowControlPreset(const FlowControlSettings& fc) {
  for (const PresetRow& row : kPresetRows)
    if (fc.controlRTS == row.controlRTS && fc.outCTSFlow == row.outCTSFlow &&
        fc.xonXoffIn == row.xonXoffIn && fc.xonXoffOut == row.xonXoffOut)
      return row.preset;
  // RTS handshake with CTS flow off, for example, fits no row and so reads as fcCustom.
  return fcCustom;
}

void WriteFlowControlPreset(FlowControlSettings& fc, TFlowControl preset) {
  for (const PresetRow& row : kPresetRows) {
    if (row.preset != preset) continue;
    fc.controlRTS = row.controlRTS;
    fc.outCTSFlow = row.outCTSFlow;
    fc.xonXoffIn = row.xonXoffIn;
    fc.xonXoffOut = row.xonXoffOut;
  }
}

// 7 becomes 6 and 1 becomes 0; zero and negative sizes pass through unchanged.
int NormalizeQueueSize(int size) { return (size > 0 && size % 2 != 0) ? size - 1 : size; }
