// The serial port object: settings, opening and closing one device, writing text, reading what
// the device sends, watching the device's line events while open, and notifying the indicators
// bound to it. Every operation is called on the port's thread (see serial/com_device.h): the
// user-interface thread in the window; except ReadBytes and CancelRead (see there).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "serial/com_device.h"
#include "serial/com_error.h"
#include "serial/com_indicator.h"
#include "serial/com_settings.h"
#include "serial/event_watcher.h"
#include "serial/read_gate.h"

class TComPort;

class TComParity {
 public:
  explicit TComParity(TComPort& port) : port_(port) {}
  TParityBits Bits() const;
  void SetBits(TParityBits v);
  bool Check() const;
  void SetCheck(bool v);
  bool Replace() const;
  void SetReplace(bool v);
  char16_t ReplaceChar() const;
  void SetReplaceChar(char16_t v);

 private:
  TComPort& port_;
};

class TComFlowControl {
 public:
  explicit TComFlowControl(TComPort& port) : port_(port) {}
  // The preset: read from, and written into, the settings below.
  TFlowControl FlowControl() const;
  void SetFlowControl(TFlowControl preset);

  bool OutCTSFlow() const;
  void SetOutCTSFlow(bool v);
  bool OutDSRFlow() const;
  void SetOutDSRFlow(bool v);
  TDTRFlowControl ControlDTR() const;
  void SetControlDTR(TDTRFlowControl v);
  TRTSFlowControl ControlRTS() const;
  void SetControlRTS(TRTSFlowControl v);
  bool XonXoffOut() const;
  void SetXonXoffOut(bool v);
  bool XonXoffIn() const;
  void SetXonXoffIn(bool v);
  bool DSRSensitivity() const;
  void SetDSRSensitivity(bool v);
  bool TxContinueOnXoff() const;
  void SetTxContinueOnXoff(bool v);
  char16_t XonChar() const;
  void SetXonChar(char16_t v);
  char16_t XoffChar() const;
  void SetXoffChar(char16_t v);

 private:
  TComPort& port_;
};

class TComBuffer {
 public:
  explicit TComBuffer(TComPort& port) : port_(port) {}
  int InputSize() const;
  void SetInputSize(int v);
  int OutputSize() const;
  void SetOutputSize(int v);

 private:
  TComPort& port_;
};

class TComTimeouts {
 public:
  explicit TComTimeouts(TComPort& port) : port_(port) {}
  int ReadInterval() const;
  void SetReadInterval(int v);
  int ReadTotalMultiplier() const;
  void SetReadTotalMultiplier(int v);
  int ReadTotalConstant() const;
  void SetReadTotalConstant(int v);
  int WriteTotalMultiplier() const;
  void SetWriteTotalMultiplier(int v);
  int WriteTotalConstant() const;
  void SetWriteTotalConstant(int v);

 private:
  TComPort& port_;
};

class TComPort {
 public:
  // layer: where devices come from; the platform's own unless a test hands in another.
  explicit TComPort(ComDeviceLayer& layer = PlatformDeviceLayer());
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // The user-interface thread's wake-up: called on the watcher thread when it has handed over a
  // set of line events; the front end then calls ProcessHandedOverEvents on its own thread.
  // It must only post a wake-up, never wait for the user-interface thread. Once SetUiWaker
  // returns, the former waker is neither running nor called again.
  void SetUiWaker(std::function<void()> wake);
  // Handles a handed-over set of line events, if one is waiting. User-interface thread only.
  // When the watcher ended because the device's event waits kept failing, closes the port (as
  // for a device gone) and raises EComPort(ceWaitEvents) with the system's code.
  void ProcessHandedOverEvents();

  // A device that turns out to be gone (hung up, removed) while the port is open closes the port
  // as Close does, with its notification; the failing operation still raises its error. So the
  // next Open opens the device anew, perhaps a new one under the same name.
  void Open();
  void Close();
  // Close telling no indicator, and never failing: for the way out of the program, where those
  // bound may be going too. A purge that fails does not keep the device open.
  void CloseSilently();
  bool Connected() const { return device_ != nullptr; }
  // One byte per UTF-16 code unit (its low 8 bits); returns the number of bytes sent.
  // A write notifies the indicators that transmission is on while it is under way, and an
  // indicator may process pending events there. Inside that time, nested or not:
  // - no other write starts: it raises EComPort(ceWrite, BusyOperationCode()) and sends nothing,
  //   and the write under way goes on and returns its true count;
  // - Close (or a port change, or the device going) aborts the write under way: it raises
  //   EComPort(ceWrite, AbortedOperationCode()), and its unsent bytes are dropped;
  // - a settings change reaches the line at once; the write under way keeps the time-out it
  //   started with and returns its true count.
  int WriteStr(std::u16string_view text);
  // Bytes as they are: the same write, for callers that encode text themselves.
  int WriteBytes(std::string_view bytes);

  // Input, for one reader thread of the caller's (the only operations meant for another thread
  // than the user-interface thread; a write may be under way meanwhile). Waits up to `wait` for
  // the device to send something and returns what has arrived, up to `capacity` bytes: 0 when
  // the wait ran out, or when a Close or CancelRead ended it. Bytes that came before the port
  // was opened, or while nobody read, wait in the input queue for the next read.
  // Errors: EComPort(cePortNotOpen) when the port is not open; EComPort(ceRead, system code)
  // when the device fails the read. A device gone fails it that way too; the port is not closed
  // from the reader's thread: the next operation on the user-interface thread finds it gone.
  // Close waits until a read under way has returned; the device stays whole until then.
  std::size_t ReadBytes(std::uint8_t* into, std::size_t capacity, std::chrono::milliseconds wait);
  // Any thread: ends the read under way at once, and every later one until the port is closed
  // (a new opening reads again).
  void CancelRead() { readGate_.CancelRead(); }
  // True when the device under the current port name may hold the start of a write without its
  // end: the last write to that name that sent anything sent only part of its bytes (it ran into
  // its time-out), or a write to it failed, so nobody knows how much went out. Kept per name
  // across Close and Open (the port's own close of a device that went away included): a device
  // plugged in again under that name still holds the cut line. A whole write clears it; a write
  // that sends nothing leaves it as it was.
  bool MayHoldCutLine() const { return cutLinePorts_.contains(settings_.port); }

  void BeginUpdate();
  void EndUpdate();

  void BindIndicator(ComIndicator& indicator);
  void UnbindIndicator(ComIndicator& indicator);

  const ComSettings& Settings() const { return settings_; }

  const std::string& Port() const { return settings_.port; }
  void SetPort(const std::string& v);
  TBaudRate BaudRate() const { return settings_.baudRate; }
  void SetBaudRate(TBaudRate v);
  int CustomBaudRate() const { return settings_.customBaudRate; }
  void SetCustomBaudRate(int v);
  TDataBits DataBits() const { return settings_.dataBits; }
  void SetDataBits(TDataBits v);
  TStopBits StopBits() const { return settings_.stopBits; }
  void SetStopBits(TStopBits v);
  bool DiscardNull() const { return settings_.discardNull; }
  void SetDiscardNull(bool v);
  char16_t EventChar() const { return settings_.eventChar; }
  void SetEventChar(char16_t v);
  TComEvents Events() const { return settings_.events; }
  void SetEvents(TComEvents v);

  TComParity& Parity() { return parity_; }
  const TComParity& Parity() const { return parity_; }
  TComFlowControl& FlowControl() { return flowControl_; }
  const TComFlowControl& FlowControl() const { return flowControl_; }
  TComBuffer& Buffer() { return buffer_; }
  const TComBuffer& Buffer() const { return buffer_; }
  TComTimeouts& Timeouts() { return timeouts_; }
  const TComTimeouts& Timeouts() const { return timeouts_; }

 private:
  friend class TComParity;
  friend class TComFlowControl;
  friend class TComBuffer;
  friend class TComTimeouts;

  // Stores a new value unless unchanged, then runs the configuration step that it belongs to.
  template <class T>
  void Change(T& field, const T& value, void (TComPort::*step)());
  void ApplyQueueSizes();
  void ApplyLineState();
  void ApplyTimeouts();
  void ApplyConfiguration();
  bool StepsActive() const { return device_ != nullptr && updateCount_ == 0; }

  // Raises the error of a failed device call; a device that is gone closes the port first.
  [[noreturn]] void Raise(int code, const DeviceStatus& status);
  // Close without the purge, for a device that is gone.
  void CloseLostDevice();
  // The last steps of closing: the device goes, then the indicators are told.
  void ReleaseDevice();

  void StartWatcher();
  void StopWatcher();
  void HandleEvents(TComEvents events);

  void NotifyConnection(bool on);
  void NotifyTransmission(bool on);

  ComDeviceLayer& layer_;
  ComSettings settings_;
  TComParity parity_{*this};
  TComFlowControl flowControl_{*this};
  TComBuffer buffer_{*this};
  TComTimeouts timeouts_{*this};

  std::unique_ptr<ComDevice> device_;
  // Counts openings, so a write can tell that a nested Close pulled its device away.
  unsigned long openings_ = 0;
  // A write is under way (from its start to its finish): the one thing that refuses another.
  bool writing_ = false;
  // The port names whose device may hold a cut-off write (see MayHoldCutLine).
  std::set<std::string> cutLinePorts_;
  int updateCount_ = 0;
  std::vector<ComIndicator*> indicators_;
  EventWatcher watcher_;
  // The device as the reader thread sees it: published while the port is open.
  ReadGate readGate_;
};
