// Start values, flow-control presets, the queue-size rule and the error message rule.
#include <gtest/gtest.h>

#include <string>

#include "serial/com_error.h"
#include "serial/com_settings.h"

namespace {

// Checks the defaults and the pure rules of the serial settings on plain values, without opening a
// port. Reading a preset looks at four fields of the flow-control settings and writing one sets
// the same four, so a preset written must read back as itself. The error tests build an EComPort
// from its codes and compare the finished text. Each test makes its own objects, so the order of
// the tests does not matter.
TEST(StartSettings, EveryStartValue) {
  const ComSettings s;
  EXPECT_EQ(s.port, "/dev/ttyS0");
  EXPECT_EQ(s.baudRate, br9600);
  EXPECT_EQ(s.customBaudRate, 9600);
  EXPECT_EQ(s.dataBits, dbEight);
  EXPECT_EQ(s.stopBits, sbOneStopBit);
  EXPECT_EQ(s.parity, (ParitySettings{prNone, false, false, 0}));
  // The values go by position, so a field moved or inserted in the struct changes what each one
  // checks. 0x11 and 0x13 are the XON and XOFF characters.
  EXPECT_EQ(s.flowControl, (FlowControlSettings{false, false, dtrEnable, rtsDisable, true, true,
                                                false, false, 0x11, 0x13}));
  EXPECT_TRUE(s.discardNull);
  EXPECT_EQ(s.eventChar, 0);
  EXPECT_EQ(s.events, TComEvents::All());
  EXPECT_EQ(s.buffer, (BufferSettings{1024, 1024}));
  // The last two numbers limit a write: 100 ms a byte plus 1000 ms, so 30 bytes held off end after
  // 4000 ms.
  EXPECT_EQ(s.timeouts, (TimeoutSettings{-1, 0, 0, 100, 1000}));
  // The flow-control settings start as the start line's preset.
  EXPECT_EQ(ReadFlowControlPreset(s.flowControl), kLineStart.flowControl);
}

struct ReadCase {
  TRTSFlowControl rts;
  bool cts, in, out;
  TFlowControl expected;
};

// A preset is read only when all four fields fit it. With RTS disabled, XON/XOFF both ways is
// fcSoftware, but one direction alone is fcCustom.
TEST(FlowControlPreset, ReadGivesFirstMatchingRow) {
  const ReadCase cases[] = {
      {rtsHandshake, true, false, false, fcHardware}, {rtsDisable, false, true, true, fcSoftware},
      {rtsDisable, false, false, false, fcNone},      {rtsEnable, false, false, false, fcCustom},
      {rtsHandshake, false, false, false, fcCustom},  {rtsDisable, true, false, false, fcCustom},
      {rtsDisable, false, true, false, fcCustom},     {rtsDisable, false, false, true, fcCustom},
      {rtsToggle, false, true, true, fcCustom},
  };
  for (const ReadCase& c : cases) {
    FlowControlSettings fc;
    fc.controlRTS = c.rts;
    fc.outCTSFlow = c.cts;
    fc.xonXoffIn = c.in;
    fc.xonXoffOut = c.out;
    EXPECT_EQ(ReadFlowControlPreset(fc), c.expected) << c.rts << c.cts << c.in << c.out;
  }
}

// Default settings read as fcSoftware and must still do so after the six fields outside the preset
// have left their start values.
TEST(FlowControlPreset, OtherSettingsPlayNoPart) {
  FlowControlSettings fc;
  fc.outDSRFlow = true;
  fc.controlDTR = dtrHandshake;
  fc.dsrSensitivity = true;
  fc.txContinueOnXoff = true;
  fc.xonChar = 'a';
  fc.xoffChar = 'b';
  EXPECT_EQ(ReadFlowControlPreset(fc), fcSoftware);
}

// The fields outside the preset hold values other than the defaults, so a write that reset the
// whole struct would fail the comparison.
TEST(FlowControlPreset, WriteSetsExactlyFourSettings) {
  FlowControlSettings custom;
  custom.outDSRFlow = true;
  custom.controlDTR = dtrDisable;
  // No preset uses rtsToggle, so each of the three writes below has to replace it.
  custom.controlRTS = rtsToggle;
  custom.dsrSensitivity = true;
  custom.txContinueOnXoff = true;
  custom.xonChar = 'a';
  custom.xoffChar = 'b';

  struct Case {
    TFlowControl preset;
    TRTSFlowControl rts;
    bool cts, in, out;
  };
  const Case cases[] = {{fcHardware, rtsHandshake, true, false, false},
                        {fcSoftware, rtsDisable, false, true, true},
                        {fcNone, rtsDisable, false, false, false}};
  for (const Case& c : cases) {
    FlowControlSettings fc = custom;
    WriteFlowControlPreset(fc, c.preset);
    FlowControlSettings expected = custom;
    expected.controlRTS = c.rts;
    expected.outCTSFlow = c.cts;
    expected.xonXoffIn = c.in;
    expected.xonXoffOut = c.out;
    EXPECT_EQ(fc, expected) << c.preset;
    EXPECT_EQ(ReadFlowControlPreset(fc), c.preset);
  }
  // fcCustom stands for no fixed combination, so writing it must leave all fields alone, rtsToggle
  // included.
  FlowControlSettings fc = custom;
  WriteFlowControlPreset(fc, fcCustom);
  EXPECT_EQ(fc, custom);
}

// Only positive odd sizes lose one: 1025 gives 1024 and 1 gives 0. Negative sizes pass unchanged,
// so clearing the lowest bit without a sign check would break this by turning -3 into -4.
TEST(QueueSize, PositiveOddSizeRoundsDown) {
  const std::pair<int, int> cases[] = {{1024, 1024}, {1025, 1024}, {1, 0},   {3, 2},
                                       {0, 0},       {-1, -1},     {-3, -3}, {2, 2}};
  for (auto [in, out] : cases) EXPECT_EQ(NormalizeQueueSize(in), out) << in;
}

// The suffix is left out for system codes 0 and -1 only. Because -5 is still shown, a test for
// positive codes would not do.
TEST(ErrorMessage, TextsAndSystemCodeRule) {
  struct Case {
    int code, systemCode;
    const char* message;
  };
  const Case cases[] = {
      {1, 2, "Unable to open com port (Error: 2)"},
      {1, 0, "Unable to open com port"},
      {1, -1, "Unable to open com port"},
      {2, 5, "WriteFile function failed (Error: 5)"},
      {5, 13, "PurgeComm function failed (Error: 13)"},
      {7, 22, "SetCommState function failed (Error: 22)"},
      {8, 1, "SetCommTimeouts failed (Error: 1)"},
      {9, 87, "SetupComm function failed (Error: 87)"},
      {11, 6, "GetCommModemStatus function failed (Error: 6)"},
      {24, -1, "Port Not Open"},
      {2, -5, "WriteFile function failed (Error: -5)"},
  };
  for (const Case& c : cases) {
    const EComPort e(c.code, c.systemCode);
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(e.Code(), c.code);
    // The accessor returns the code as given, even where the message leaves it out.
    EXPECT_EQ(e.WinCode(), c.systemCode);
  }
}

// A detail in words goes between the text and the system's code.
TEST(ErrorMessage, DetailComesBeforeTheSystemCode) {
  const struct {
    int code, systemCode;
    const char* detail;
    const char* message;
  } cases[] = {
      {1, 111, "the server refused the connection",
       "Unable to open com port: the server refused the connection (Error: 111)"},
      {7, -1, "the server did not accept parity even: it answered none",
       "SetCommState function failed: the server did not accept parity even: it answered none"},
      {1, 0, "", "Unable to open com port"},
  };
  // An empty detail must add no colon, so code 1 with system code 0 gives the bare text.
  for (const auto& c : cases) {
    const EComPort e(c.code, c.systemCode, c.detail);
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(e.WinCode(), c.systemCode);
  }
}

// A system code of 0 would give the same text, so WinCode is checked separately.
TEST(ErrorMessage, NoSystemCodeMeansMinusOne) {
  const EComPort e(cePortNotOpen);
  EXPECT_EQ(e.WinCode(), -1);
  EXPECT_STREQ(e.what(), "Port Not Open");
}

}  // namespace
