#include "serial/com_port.h"

#include <algorithm>
#include <utility>

TComPort::TComPort(ComDeviceLayer& layer) : layer_(layer) {}

TComPort::~TComPort() { CloseSilently(); }

void TComPort::CloseSilently() {
  // Nobody is told any more: whatever was bound has gone or is going with us.
  indicators_.clear();
  try {
    Close();
  } catch (const EComPort&) {
    // The purge failed; the device is dropped all the same on the way out.
    readGate_.Withdraw();
    StopWatcher();
    device_.reset();
  }
}

void TComPort::SetUiWaker(std::function<void()> wake) { watcher_.SetWaker(std::move(wake)); }

template <class T>
void TComPort::Change(T& field, const T& value, void (TComPort::*step)()) {
  if (field == value) return;
  field = value;
  (this->*step)();
}

// ---- opening and closing ----

void TComPort::Open() {
  if (Connected()) return;
  int systemCode = 0;
  std::unique_ptr<ComDevice> device = layer_.Open(settings_.port, systemCode);
  if (!device) throw EComPort(ceOpen, systemCode);
  device_ = std::move(device);
  ++openings_;
  try {
    ApplyConfiguration();
  } catch (...) {
    device_.reset();
    throw;
  }
  StartWatcher();
  readGate_.Publish(*device_);
  NotifyConnection(true);
  ModemLines lines;
  if (DeviceStatus s = device_->GetModemStatus(lines); !s) Raise(ceModemStatus, s);
}

void TComPort::Close() {
  if (!Connected()) return;
  if (DeviceStatus s = device_->Purge(); !s) throw EComPort(cePurge, s.systemCode);
  readGate_.Withdraw();
  StopWatcher();
  // A reaction to a set handled while waiting may have closed the port already.
  if (!Connected()) return;
  ReleaseDevice();
}

void TComPort::CloseLostDevice() {
  if (!Connected()) return;
  StopWatcher();
  if (!Connected()) return;
  ReleaseDevice();
}

void TComPort::ReleaseDevice() {
  readGate_.Withdraw();  // already done by Close; not by the close of a device gone
  device_.reset();
  NotifyConnection(false);
}

void TComPort::Raise(int code, const DeviceStatus& status) {
  if (status.gone) CloseLostDevice();
  throw EComPort(code, status.systemCode);
}

// ---- the event watcher (its states and the stop: event_watcher.h) ----

void TComPort::StartWatcher() { watcher_.Start(*device_, settings_.events); }

void TComPort::StopWatcher() {
  watcher_.Stop([this] { ProcessHandedOverEvents(); });
}

void TComPort::ProcessHandedOverEvents() {
  if (int failure = 0; watcher_.TakeDeviceGone(failure)) {
    CloseLostDevice();
    // Waits that kept failing on a device still there: closed as well, since nothing would
    // notice an unplug any more, and said, since the user did not ask for it.
    if (failure != 0) throw EComPort(ceWaitEvents, failure);
    return;
  }
  std::optional<TComEvents> events = watcher_.Take();
  if (!events) return;
  DeviceStatus cleared;
  if (events->Contains(evError) && device_) cleared = device_->ClearErrors();
  // The watcher goes on before the indicators react: a reaction may process events in a nested
  // way and even close the port, which waits for the watcher.
  watcher_.Handled(!cleared);
  HandleEvents(*events);
  if (cleared.gone) CloseLostDevice();
}

void TComPort::HandleEvents(TComEvents events) {
  if (events.Contains(evTxEmpty)) NotifyTransmission(false);
}

// ---- writing ----

int TComPort::WriteStr(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  std::transform(text.begin(), text.end(), bytes.begin(),
                 [](char16_t unit) { return static_cast<char>(unit & 0xFF); });
  return WriteBytes(bytes);
}

int TComPort::WriteBytes(std::string_view bytes) {
  if (bytes.empty()) return 0;
  // Called from a reaction to this port's own notification: the device holds one write only.
  if (writing_) throw EComPort(ceWrite, BusyOperationCode());
  if (!Connected()) throw EComPort(cePortNotOpen);
  writing_ = true;
  const struct WriteEnd {
    bool& writing;
    ~WriteEnd() { writing = false; }
  } writeEnd{writing_};
  ComDevice* device = device_.get();
  const unsigned long opening = openings_;
  const std::string name = settings_.port;
  // From here on a failure may have let part of the bytes out: the far end may hold a cut line.
  const auto markCut = [&] { cutLinePorts_.insert(name); };
  if (DeviceStatus s =
          device->StartWrite(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      !s) {
    markCut();
    Raise(ceWrite, s);
  }
  NotifyTransmission(true);
  // An indicator's nested event processing may have closed the port, which aborted the write.
  if (device_.get() != device || openings_ != opening) {
    markCut();
    throw EComPort(ceWrite, AbortedOperationCode());
  }
  std::size_t written = 0;
  if (DeviceStatus s = device->FinishWrite(written); !s) {
    markCut();
    Raise(ceWrite, s);
  }
  if (written == bytes.size())
    cutLinePorts_.erase(name);
  else if (written > 0)
    markCut();
  return static_cast<int>(written);
}

// ---- reading ----

std::size_t TComPort::ReadBytes(std::uint8_t* into, std::size_t capacity,
                                std::chrono::milliseconds wait) {
  std::size_t got = 0;
  DeviceStatus status;
  if (!readGate_.Read(into, capacity, wait, got, status)) throw EComPort(cePortNotOpen);
  if (!status) throw EComPort(ceRead, status.systemCode);
  return got;
}

// ---- configuration ----

void TComPort::ApplyQueueSizes() {
  if (!StepsActive()) return;
  if (DeviceStatus s =
          device_->SetQueueSizes(static_cast<std::uint32_t>(settings_.buffer.inputSize),
                                 static_cast<std::uint32_t>(settings_.buffer.outputSize));
      !s)
    throw EComPort(ceQueueSizes, s.systemCode);
}

void TComPort::ApplyLineState() {
  if (!StepsActive()) return;
  if (DeviceStatus s = device_->SetLineState(BuildLineState(settings_)); !s)
    throw EComPort(ceLineState, s.systemCode);
}

void TComPort::ApplyTimeouts() {
  if (!StepsActive()) return;
  if (DeviceStatus s = device_->SetTimeouts(BuildCommTimeouts(settings_.timeouts)); !s)
    throw EComPort(ceTimeouts, s.systemCode);
}

void TComPort::ApplyConfiguration() {
  ApplyQueueSizes();
  ApplyLineState();
  ApplyTimeouts();
}

void TComPort::BeginUpdate() { ++updateCount_; }

void TComPort::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) ApplyConfiguration();
}

// ---- indicators and notifications ----

void TComPort::BindIndicator(ComIndicator& indicator) { indicators_.push_back(&indicator); }

void TComPort::UnbindIndicator(ComIndicator& indicator) { std::erase(indicators_, &indicator); }

void TComPort::NotifyConnection(bool on) {
  // A reaction may unbind indicators; only those still bound are told.
  const std::vector<ComIndicator*> bound = indicators_;
  for (ComIndicator* indicator : bound)
    if (std::find(indicators_.begin(), indicators_.end(), indicator) != indicators_.end())
      indicator->ConnectionChanged(on);
}

void TComPort::NotifyTransmission(bool on) {
  const std::vector<ComIndicator*> bound = indicators_;
  for (ComIndicator* indicator : bound)
    if (std::find(indicators_.begin(), indicators_.end(), indicator) != indicators_.end())
      indicator->TransmissionChanged(on);
}

// ---- settings ----

void TComPort::SetPort(const std::string& v) {
  if (settings_.port == v) return;
  settings_.port = v;
  if (!Connected()) return;
  Close();
  Open();
}

void TComPort::SetBaudRate(TBaudRate v) {
  Change(settings_.baudRate, v, &TComPort::ApplyLineState);
}
void TComPort::SetCustomBaudRate(int v) {
  Change(settings_.customBaudRate, v, &TComPort::ApplyLineState);
}
void TComPort::SetDataBits(TDataBits v) {
  Change(settings_.dataBits, v, &TComPort::ApplyLineState);
}
void TComPort::SetStopBits(TStopBits v) {
  Change(settings_.stopBits, v, &TComPort::ApplyLineState);
}
void TComPort::SetDiscardNull(bool v) {
  Change(settings_.discardNull, v, &TComPort::ApplyLineState);
}
void TComPort::SetEventChar(char16_t v) {
  Change(settings_.eventChar, v, &TComPort::ApplyLineState);
}
void TComPort::SetEvents(TComEvents v) { settings_.events = v; }

TParityBits TComParity::Bits() const { return port_.settings_.parity.bits; }
void TComParity::SetBits(TParityBits v) {
  port_.Change(port_.settings_.parity.bits, v, &TComPort::ApplyLineState);
}
bool TComParity::Check() const { return port_.settings_.parity.check; }
void TComParity::SetCheck(bool v) {
  port_.Change(port_.settings_.parity.check, v, &TComPort::ApplyLineState);
}
bool TComParity::Replace() const { return port_.settings_.parity.replace; }
void TComParity::SetReplace(bool v) {
  port_.Change(port_.settings_.parity.replace, v, &TComPort::ApplyLineState);
}
char16_t TComParity::ReplaceChar() const { return port_.settings_.parity.replaceChar; }
void TComParity::SetReplaceChar(char16_t v) {
  port_.Change(port_.settings_.parity.replaceChar, v, &TComPort::ApplyLineState);
}

TFlowControl TComFlowControl::FlowControl() const {
  return ReadFlowControlPreset(port_.settings_.flowControl);
}
void TComFlowControl::SetFlowControl(TFlowControl preset) {
  // Written even when unchanged, and fcCustom too: the line state is applied again.
  WriteFlowControlPreset(port_.settings_.flowControl, preset);
  port_.ApplyLineState();
}

#define VESKA_FLOW_SETTING(Type, Name, field)                                      \
  Type TComFlowControl::Name() const { return port_.settings_.flowControl.field; } \
  void TComFlowControl::Set##Name(Type v) {                                        \
    port_.Change(port_.settings_.flowControl.field, v, &TComPort::ApplyLineState); \
  }
VESKA_FLOW_SETTING(bool, OutCTSFlow, outCTSFlow)
VESKA_FLOW_SETTING(bool, OutDSRFlow, outDSRFlow)
VESKA_FLOW_SETTING(TDTRFlowControl, ControlDTR, controlDTR)
VESKA_FLOW_SETTING(TRTSFlowControl, ControlRTS, controlRTS)
VESKA_FLOW_SETTING(bool, XonXoffOut, xonXoffOut)
VESKA_FLOW_SETTING(bool, XonXoffIn, xonXoffIn)
VESKA_FLOW_SETTING(bool, DSRSensitivity, dsrSensitivity)
VESKA_FLOW_SETTING(bool, TxContinueOnXoff, txContinueOnXoff)
VESKA_FLOW_SETTING(char16_t, XonChar, xonChar)
VESKA_FLOW_SETTING(char16_t, XoffChar, xoffChar)
#undef VESKA_FLOW_SETTING

int TComBuffer::InputSize() const { return port_.settings_.buffer.inputSize; }
void TComBuffer::SetInputSize(int v) {
  port_.Change(port_.settings_.buffer.inputSize, NormalizeQueueSize(v), &TComPort::ApplyQueueSizes);
}
int TComBuffer::OutputSize() const { return port_.settings_.buffer.outputSize; }
void TComBuffer::SetOutputSize(int v) {
  port_.Change(port_.settings_.buffer.outputSize, NormalizeQueueSize(v),
               &TComPort::ApplyQueueSizes);
}

#define VESKA_TIMEOUT_SETTING(Name, field)                                     \
  int TComTimeouts::Name() const { return port_.settings_.timeouts.field; }    \
  void TComTimeouts::Set##Name(int v) {                                        \
    port_.Change(port_.settings_.timeouts.field, v, &TComPort::ApplyTimeouts); \
  }
VESKA_TIMEOUT_SETTING(ReadInterval, readInterval)
VESKA_TIMEOUT_SETTING(ReadTotalMultiplier, readTotalMultiplier)
VESKA_TIMEOUT_SETTING(ReadTotalConstant, readTotalConstant)
VESKA_TIMEOUT_SETTING(WriteTotalMultiplier, writeTotalMultiplier)
VESKA_TIMEOUT_SETTING(WriteTotalConstant, writeTotalConstant)
#undef VESKA_TIMEOUT_SETTING
