// One connection, two threads: the caller's (configuration, writes, reads of what has arrived)
// and a reader of its own, which takes everything the server sends (answers, line-state
// notifications, data), answers option negotiation and hands the rest on under one lock.
#include "serial/net/network_com_device.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serial/com_error.h"
#include "serial/net/com_port_option.h"
#include "serial/net/tcp_socket.h"
#include "serial/net/telnet.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The reader looks at its stop this often when the system cannot wake it (Winsock).
constexpr milliseconds kReaderSlice{50};
// A write looks again this often at what no descriptor signals: room to send, the peer's
// acknowledgement.
constexpr milliseconds kWriteRecheck{2};
// How often a wait for the server looks at the stop flag.
constexpr milliseconds kStopSlice{50};
// How long a close waits for the server to close its side.
constexpr milliseconds kGoodbyeLimit{1000};
// What the server sends while nobody reads is kept up to this much; the rest is dropped, as a
// full input queue drops it.
constexpr std::size_t kDefaultInputLimit = 64 * 1024;

// Seconds as users read them in a message: "3 s".
std::string Seconds(milliseconds ms) {
  const long long whole = (ms.count() + 999) / 1000;
  return std::to_string(whole) + " s";
}

// What the server said before closing, for the message: its printable characters, shortened.
std::string ServerWords(const std::deque<char>& received) {
  std::string words;
  for (char c : received) {
    if (words.size() >= 80) break;
    if (c >= ' ' && c < 0x7F)
      words.push_back(c);
    else if (!words.empty() && words.back() != ' ')
      words.push_back(' ');
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

double BitsPerCharacter(const LineState& s) {
  const double stop = s.StopBits == 1 ? 1.5 : s.StopBits == 2 ? 2.0 : 1.0;
  return 1.0 + s.ByteSize + (s.Parity != 0 ? 1.0 : 0.0) + stop;
}

class NetworkComDevice final : public ComDevice {
 public:
  NetworkComDevice(const NetPortName& name, const NetworkDeviceLimits& limits,
                   std::function<bool()> stop, std::unique_ptr<TcpSocket> socket)
      : telnet_(name.protocol == NetPortName::Protocol::Rfc2217),
        limits_(limits),
        stop_(std::move(stop)),
        socket_(std::move(socket)) {}
  ~NetworkComDevice() override;

  // Starts the reader and, for rfc2217://, negotiates the options; raises EComPort on failure.
  void Begin();

  DeviceStatus SetQueueSizes(std::uint32_t inputSize, std::uint32_t outputSize) override;
  DeviceStatus SetLineState(const LineState& state) override;
  DeviceStatus SetTimeouts(const CommTimeouts& timeouts) override;
  DeviceStatus SetEventMask(TComEvents events) override;
  WaitOutcome WaitEvents(TComEvents& reported) override;
  void CancelWait() override;
  DeviceStatus StartWrite(const std::uint8_t* data, std::size_t size) override;
  DeviceStatus FinishWrite(std::size_t& written) override;
  DeviceStatus Purge() override;
  DeviceStatus GetModemStatus(ModemLines& lines) override;
  DeviceStatus ClearErrors() override { return DeviceStatus::Ok(); }
  DeviceStatus Read(std::uint8_t* into, std::size_t capacity, std::chrono::milliseconds wait,
                    std::size_t& got) override;
  void CancelRead() override;

 private:
  struct Pending {
    comport::Request request;
    std::optional<comport::Answer> answer;
  };
  using Lock = std::unique_lock<std::mutex>;

  void ReaderLoop();
  void Take(const char* bytes, std::size_t size);
  void TakeEventLocked(const telnet::Parser::Event& event);
  void TakeAnswerLocked(const comport::Answer& answer);
  void AppendLocked(std::string_view bytes);
  void SendQueuedLocked();
  void LoseLocked(int code);
  bool Stopped() const { return stop_ && stop_(); }
  // Waits until `done` holds, the connection is lost, the stop flag is set or the time is up.
  template <class Done>
  bool WaitFor(Lock& lock, Clock::time_point deadline, Done done);
  void Negotiate();
  [[noreturn]] void RaiseOpen(int systemCode, const std::string& detail);
  // The message of a connection the server closed, with what it said before (a server that
  // refuses a second client says why). Under the lock.
  std::string ClosedByServer() const;
  DeviceStatus EndWrite(DeviceStatus status);
  // Drops the connection with a reset, so bytes still queued are never sent.
  void DropConnection();
  // Data bytes of this write whose escaped form fits in the first `wireBytes` bytes sent.
  std::size_t DataBytesWithin(std::size_t wireBytes) const;
  void PaceLine(Clock::time_point taken);

  const bool telnet_;
  const NetworkDeviceLimits limits_;
  const std::function<bool()> stop_;
  std::unique_ptr<TcpSocket> socket_;
  std::thread reader_;
  telnet::Parser parser_;  // reader thread only

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopReader_ = false;
  bool lost_ = false;
  int lostCode_ = 0;
  bool resetOnClose_ = false;
  std::string outbox_;  // handed to us, not yet to the system
  std::uint64_t appended_ = 0;
  std::uint64_t handedOver_ = 0;
  std::deque<char> received_;
  std::size_t inputLimit_ = kDefaultInputLimit;
  std::array<telnet::OptionSide, 256> ours_{};
  std::array<telnet::OptionSide, 256> theirs_{};
  std::vector<Pending> pending_;
  bool lineStateReported_ = false;  // the server has sent a line-state notification
  Clock::time_point txShiftEmptyAt_{};
  std::uint32_t modemState_ = 0;
  std::uint32_t eventMask_ = 0;
  TComEvents events_;
  bool waitCancelled_ = false;
  bool readCancelled_ = false;
  bool writePending_ = false;
  bool writeAborted_ = false;

  // The caller's thread only.
  CommTimeouts timeouts_{};
  std::optional<LineState> applied_;
  bool lineStateMaskTaken_ = false;
  std::string writing_;                        // the data bytes of the write under way
  std::uint64_t writeFrom_ = 0, writeTo_ = 0;  // its escaped bytes in the stream
  Clock::time_point writeStartedAt_{};
  std::optional<Clock::time_point> deadline_;
};

NetworkComDevice::~NetworkComDevice() {
  if (reader_.joinable()) {
    Lock lock(mutex_);
    if (!resetOnClose_ && !lost_) {
      // The server gets our end after our last byte and closes its side once it has dealt with
      // them; closing before that (or with its last words unread) would reset the connection
      // and could cost the device the end of what we sent.
      socket_->ShutdownSend();
      changed_.wait_for(lock, kGoodbyeLimit, [&] { return lost_; });
    }
    stopReader_ = true;
    const bool reset = resetOnClose_;
    lock.unlock();
    // A reset must not let the queued rest out first; the reader then sees its stop in a slice.
    if (reset)
      socket_->ResetOnClose();
    else
      socket_->Shutdown();
    reader_.join();
  } else if (socket_ && resetOnClose_) {
    socket_->ResetOnClose();
  }
}

template <class Done>
bool NetworkComDevice::WaitFor(Lock& lock, Clock::time_point deadline, Done done) {
  for (;;) {
    if (done() || lost_ || Stopped()) return done();
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    changed_.wait_until(lock, std::min(deadline, now + kStopSlice));
  }
}

void NetworkComDevice::RaiseOpen(int systemCode, const std::string& detail) {
  throw EComPort(ceOpen, systemCode, detail);
}

std::string NetworkComDevice::ClosedByServer() const {
  const std::string words = ServerWords(received_);
  return "the server closed the connection" + (words.empty() ? "" : " (it said \"" + words + "\")");
}

void NetworkComDevice::Begin() {
  if (telnet_) {
    // Our offers go out before the reader starts, so an offer of the server's that crosses
    // ours finds our side already asked and is not answered twice.
    std::lock_guard lock(mutex_);
    std::string offers;
    for (std::uint8_t option :
         {telnet::kOptionBinary, telnet::kOptionSuppressGoAhead, telnet::kOptionComPort}) {
      const telnet::OptionWish wish = telnet::WishFor(option);
      if (wish.usLocal) {
        ours_[option].asked = true;
        offers += {static_cast<char>(telnet::kIac), static_cast<char>(telnet::kWill),
                   static_cast<char>(option)};
      }
      if (wish.serverSide) {
        theirs_[option].asked = true;
        offers += {static_cast<char>(telnet::kIac), static_cast<char>(telnet::kDo),
                   static_cast<char>(option)};
      }
    }
    AppendLocked(offers);
  }
  reader_ = std::thread([this] { ReaderLoop(); });
  if (telnet_) Negotiate();
}

void NetworkComDevice::Negotiate() {
  Lock lock(mutex_);
  const auto settled = [](const telnet::OptionSide& side) { return side.enabled || !side.asked; };
  const bool answered = WaitFor(lock, Clock::now() + limits_.answer, [&] {
    return settled(ours_[telnet::kOptionBinary]) && settled(theirs_[telnet::kOptionBinary]) &&
           settled(ours_[telnet::kOptionComPort]);
  });
  if (Stopped()) RaiseOpen(AbortedOperationCode(), "interrupted while connecting");
  if (lost_) RaiseOpen(lostCode_, ClosedByServer());
  if (!answered)
    RaiseOpen(-1,
              "the server did not answer the option negotiation within " + Seconds(limits_.answer));
  if (!ours_[telnet::kOptionComPort].enabled)
    RaiseOpen(-1, "the server does not offer port settings (it refused the COM-PORT option)");
  if (!ours_[telnet::kOptionBinary].enabled || !theirs_[telnet::kOptionBinary].enabled)
    RaiseOpen(-1, "the server did not accept binary transmission");
}

// ---- the reader thread ----

void NetworkComDevice::ReaderLoop() {
  std::array<char, 4096> buffer;
  for (;;) {
    bool wantSend = false;
    {
      std::lock_guard lock(mutex_);
      if (stopReader_ || lost_) return;
      wantSend = !outbox_.empty();
    }
    TcpSocket::Readiness ready;
    int error = 0;
    if (socket_->Wait(true, wantSend, kReaderSlice, ready, error) < 0) {
      std::lock_guard lock(mutex_);
      LoseLocked(error);
      return;
    }
    if (ready.writable) {
      std::lock_guard lock(mutex_);
      SendQueuedLocked();
    }
    if (!ready.readable) continue;
    const long got = socket_->Receive(buffer.data(), buffer.size(), error);
    if (got == 0 || (got < 0 && error != 0)) {
      std::lock_guard lock(mutex_);
      if (!stopReader_) LoseLocked(got == 0 ? TcpSocket::ResetCode() : error);
      return;
    }
    if (got > 0) Take(buffer.data(), static_cast<std::size_t>(got));
  }
}

void NetworkComDevice::Take(const char* bytes, std::size_t size) {
  std::vector<telnet::Parser::Event> events;
  if (telnet_)
    parser_.Feed(std::string_view(bytes, size), events);
  else
    events.push_back({telnet::Parser::Event::Kind::Data, 0, 0, std::string(bytes, size)});
  {
    std::lock_guard lock(mutex_);
    for (const telnet::Parser::Event& event : events) TakeEventLocked(event);
    SendQueuedLocked();
  }
  changed_.notify_all();
}

void NetworkComDevice::TakeEventLocked(const telnet::Parser::Event& event) {
  using Kind = telnet::Parser::Event::Kind;
  switch (event.kind) {
    case Kind::Data:
      for (char c : event.bytes)
        if (received_.size() < inputLimit_) received_.push_back(c);
      if (eventMask_ & TComEvents{evRxChar}.Bits()) events_ += evRxChar;
      break;
    case Kind::Negotiation: {
      const bool forUs = event.verb == telnet::kDo || event.verb == telnet::kDont;
      const telnet::OptionWish wish = telnet::WishFor(event.option);
      telnet::OptionSide& side = forUs ? ours_[event.option] : theirs_[event.option];
      if (const auto reply =
              telnet::AnswerNegotiation(event.verb, forUs ? wish.usLocal : wish.serverSide, side))
        AppendLocked(std::string{static_cast<char>(telnet::kIac), static_cast<char>(*reply),
                                 static_cast<char>(event.option)});
      break;
    }
    case Kind::Subnegotiation:
      if (event.option != telnet::kOptionComPort) break;
      if (const auto answer = comport::ParseAnswer(event.bytes)) TakeAnswerLocked(*answer);
      break;
    case Kind::Command:
      break;
  }
}

void NetworkComDevice::TakeAnswerLocked(const comport::Answer& answer) {
  switch (answer.command) {
    case comport::Command::NotifyLineState:
      lineStateReported_ = true;
      if (answer.value & comport::kLineStateTxShiftEmpty) txShiftEmptyAt_ = Clock::now();
      return;
    case comport::Command::NotifyModemState:
      modemState_ = answer.value;
      return;
    default:
      break;
  }
  for (Pending& p : pending_)
    if (!p.answer && comport::Answers(answer, p.request)) {
      p.answer = answer;
      return;
    }
}

void NetworkComDevice::AppendLocked(std::string_view bytes) {
  outbox_.append(bytes);
  appended_ += bytes.size();
  SendQueuedLocked();
}

void NetworkComDevice::SendQueuedLocked() {
  if (lost_ || !socket_) return;
  while (!outbox_.empty()) {
    int error = 0;
    const long n = socket_->Send(outbox_.data(), outbox_.size(), error);
    if (n < 0) {
      LoseLocked(error);
      return;
    }
    if (n == 0) return;
    outbox_.erase(0, static_cast<std::size_t>(n));
    handedOver_ += static_cast<std::uint64_t>(n);
  }
}

void NetworkComDevice::LoseLocked(int code) {
  if (lost_) return;
  lost_ = true;
  lostCode_ = code != 0 ? code : TcpSocket::ResetCode();
  changed_.notify_all();
}

// ---- configuration ----

DeviceStatus NetworkComDevice::SetQueueSizes(std::uint32_t inputSize, std::uint32_t) {
  std::lock_guard lock(mutex_);
  inputLimit_ = std::max<std::size_t>(inputSize, kDefaultInputLimit);
  return DeviceStatus::Ok();
}

DeviceStatus NetworkComDevice::SetTimeouts(const CommTimeouts& timeouts) {
  timeouts_ = timeouts;
  return DeviceStatus::Ok();
}

DeviceStatus NetworkComDevice::SetLineState(const LineState& state) {
  if (!telnet_) {
    // Raw TCP carries bytes only: the line is set at the server; ours gives the pacing.
    applied_ = state;
    return DeviceStatus::Ok();
  }
  std::vector<comport::Request> requests = comport::RequestsFor(state, applied_);
  // Line-state reports are asked for once; a server may answer that with a report instead.
  if (!applied_)
    requests.push_back({comport::Command::SetLineStateMask, comport::kLineStateTxShiftEmpty});
  // Always last, and answered by every server: once its answer is in, the server has dealt with
  // every request before it, so what it left unanswered is not waited for any longer.
  requests.push_back(comport::kSettingsProbe);
  Lock lock(mutex_);
  if (lost_) return DeviceStatus::Gone(lostCode_);
  pending_.clear();
  std::string wire;
  for (const comport::Request& r : requests) {
    pending_.push_back({r, std::nullopt});
    wire += comport::Encode(r);
  }
  AppendLocked(wire);
  WaitFor(lock, Clock::now() + limits_.answer, [&] {
    return std::all_of(
               pending_.begin(), pending_.end(),
               [](const Pending& p) { return p.answer || comport::AnswerOptional(p.request); }) &&
           pending_.back().answer.has_value();
  });
  const std::vector<Pending> outcome = std::move(pending_);
  pending_.clear();
  if (Stopped())
    throw EComPort(ceLineState, AbortedOperationCode(), "interrupted while setting up the port");
  // The first settings are part of opening: a server that closes then refused the opening.
  if (lost_) throw EComPort(applied_ ? ceLineState : ceOpen, lostCode_, ClosedByServer());
  lock.unlock();
  for (const Pending& p : outcome) {
    if (p.request == comport::kSettingsProbe) continue;
    if (p.request.command == comport::Command::SetLineStateMask) {
      if (p.answer) lineStateMaskTaken_ = (p.answer->value & comport::kLineStateTxShiftEmpty) != 0;
      continue;
    }
    const std::string setting = "the server did not accept " + comport::SettingText(p.request);
    if (!p.answer) {
      // A server with no modem lines to set (one in front of a pseudo-terminal) may leave a
      // control line change unanswered: the line then stays as the server has it, as on a local
      // device without modem lines.
      if (comport::AnswerOptional(p.request)) continue;
      throw EComPort(ceLineState, -1, setting + ": no answer within " + Seconds(limits_.answer));
    }
    if (p.answer->value != p.request.value)
      throw EComPort(
          ceLineState, -1,
          setting + ": it answered " + comport::ValueText(p.request.command, p.answer->value));
  }
  applied_ = state;
  return DeviceStatus::Ok();
}

DeviceStatus NetworkComDevice::GetModemStatus(ModemLines& lines) {
  std::lock_guard lock(mutex_);
  lines.cts = (modemState_ & 0x10) != 0;
  lines.dsr = (modemState_ & 0x20) != 0;
  lines.ring = (modemState_ & 0x40) != 0;
  lines.rlsd = (modemState_ & 0x80) != 0;
  return DeviceStatus::Ok();
}

// ---- events and input ----

DeviceStatus NetworkComDevice::SetEventMask(TComEvents events) {
  std::lock_guard lock(mutex_);
  eventMask_ = events.Bits();
  return DeviceStatus::Ok();
}

WaitOutcome NetworkComDevice::WaitEvents(TComEvents& reported) {
  Lock lock(mutex_);
  changed_.wait(lock, [&] {
    return waitCancelled_ || lost_ || !(events_ & TComEvents::FromBits(eventMask_)).Empty();
  });
  reported = events_ & TComEvents::FromBits(eventMask_);
  events_ = {};
  if (waitCancelled_) return WaitOutcome::Stopped;
  if (reported.Empty()) return WaitOutcome::Gone;
  return WaitOutcome::Events;
}

void NetworkComDevice::CancelWait() {
  {
    std::lock_guard lock(mutex_);
    waitCancelled_ = true;
  }
  changed_.notify_all();
}

DeviceStatus NetworkComDevice::Read(std::uint8_t* into, std::size_t capacity,
                                    std::chrono::milliseconds wait, std::size_t& got) {
  got = 0;
  Lock lock(mutex_);
  changed_.wait_for(lock, wait, [&] { return readCancelled_ || lost_ || !received_.empty(); });
  if (readCancelled_) return DeviceStatus::Ok();
  if (received_.empty()) return lost_ ? DeviceStatus::Gone(lostCode_) : DeviceStatus::Ok();
  got = std::min(capacity, received_.size());
  std::copy_n(received_.begin(), got, into);
  received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(got));
  return DeviceStatus::Ok();
}

void NetworkComDevice::CancelRead() {
  {
    std::lock_guard lock(mutex_);
    readCancelled_ = true;
  }
  changed_.notify_all();
}

// ---- writing ----

DeviceStatus NetworkComDevice::StartWrite(const std::uint8_t* data, std::size_t size) {
  writing_.assign(reinterpret_cast<const char*>(data), size);
  writeStartedAt_ = Clock::now();
  deadline_ = WriteDeadline(timeouts_, size, writeStartedAt_);
  std::lock_guard lock(mutex_);
  if (lost_) return DeviceStatus::Gone(lostCode_);
  writePending_ = true;
  writeAborted_ = false;
  writeFrom_ = appended_;
  AppendLocked(telnet_ ? telnet::EscapeIac(writing_) : writing_);
  writeTo_ = appended_;
  return DeviceStatus::Ok();
}

DeviceStatus NetworkComDevice::EndWrite(DeviceStatus status) {
  {
    std::lock_guard lock(mutex_);
    writePending_ = false;
  }
  writing_.clear();
  return status;
}

std::size_t NetworkComDevice::DataBytesWithin(std::size_t wireBytes) const {
  std::size_t used = 0, count = 0;
  for (char c : writing_) {
    used += (telnet_ && static_cast<std::uint8_t>(c) == telnet::kIac) ? 2 : 1;
    if (used > wireBytes) break;
    ++count;
  }
  return count;
}

void NetworkComDevice::DropConnection() {
  {
    std::lock_guard lock(mutex_);
    stopReader_ = true;
    resetOnClose_ = true;
    outbox_.clear();
    LoseLocked(TcpSocket::ResetCode());
  }
  if (reader_.joinable()) reader_.join();
  socket_->ResetOnClose();
  socket_.reset();
}

// The bytes go to the system, then to the server (its acknowledgement), then out of the
// server's UART: the write ends when the line has left it, as near as the server tells.
DeviceStatus NetworkComDevice::FinishWrite(std::size_t& written) {
  written = 0;
  {
    std::lock_guard lock(mutex_);
    if (!writePending_) return DeviceStatus::Ok();
  }
  bool timedOut = false;
  bool handedOver = false;
  for (;;) {
    {
      Lock lock(mutex_);
      if (writeAborted_ || lost_) {
        const DeviceStatus status = writeAborted_ ? DeviceStatus::Failed(AbortedOperationCode())
                                                  : DeviceStatus::Gone(lostCode_);
        lock.unlock();
        return EndWrite(status);
      }
      SendQueuedLocked();
      handedOver = handedOver_ >= writeTo_;
      if (handedOver && socket_->Unacknowledged() == 0) break;
      if (deadline_ && Clock::now() >= *deadline_) {
        timedOut = true;
        break;
      }
      if (handedOver) {
        // Waiting for the acknowledgement; a purge wakes us.
        changed_.wait_for(lock, kWriteRecheck);
        continue;
      }
    }
    // A full send buffer: the server's window is closed, as a line held by XOFF.
    TcpSocket::Readiness ready;
    int error = 0;
    milliseconds slice = kWriteRecheck * 5;
    if (deadline_)
      slice = std::clamp(std::chrono::ceil<milliseconds>(*deadline_ - Clock::now()),
                         milliseconds(0), slice);
    socket_->Wait(false, true, slice, ready, error);
  }
  if (timedOut) {
    std::size_t onWire = 0;
    {
      std::lock_guard lock(mutex_);
      const std::uint64_t sent =
          std::min(handedOver_, writeTo_) - std::min(writeFrom_, handedOver_);
      const std::uint64_t unacknowledged = socket_->Unacknowledged();
      onWire = static_cast<std::size_t>(sent - std::min(sent, unacknowledged));
    }
    written = DataBytesWithin(onWire);
    // What the server has not taken must never reach the device later: drop the connection.
    if (written < writing_.size()) DropConnection();
    return EndWrite(DeviceStatus::Ok());
  }
  PaceLine(Clock::now());
  DeviceStatus status = DeviceStatus::Ok();
  {
    std::lock_guard lock(mutex_);
    if (writeAborted_)
      status = DeviceStatus::Failed(AbortedOperationCode());
    else if (lost_)  // lost while the line was on its way out of the server: nobody knows how much
                     // left
      status = DeviceStatus::Gone(lostCode_);
    else if (eventMask_ & TComEvents{evTxEmpty}.Bits())
      events_ += evTxEmpty;
  }
  changed_.notify_all();
  if (status) written = writing_.size();
  return EndWrite(status);
}

// The line's wire time at the remote rate after the server took the bytes; where the server
// reports its line state, until it says the transmit shift register is empty (within a bound,
// for a report that never comes).
void NetworkComDevice::PaceLine(Clock::time_point taken) {
  if (!applied_ || applied_->BaudRate == 0) return;
  const auto wire = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
      static_cast<double>(writing_.size()) * BitsPerCharacter(*applied_) / applied_->BaudRate));
  Lock lock(mutex_);
  if (lineStateMaskTaken_ && lineStateReported_) {
    changed_.wait_until(lock, taken + 2 * wire + milliseconds(500), [&] {
      return writeAborted_ || lost_ || txShiftEmptyAt_ > writeStartedAt_;
    });
    return;
  }
  changed_.wait_until(lock, taken + wire, [&] { return writeAborted_ || lost_; });
}

DeviceStatus NetworkComDevice::Purge() {
  {
    std::lock_guard lock(mutex_);
    if (writePending_) {
      writeAborted_ = true;
      // Bytes of the aborted write may still sit in the system's queue: they must not go out.
      resetOnClose_ = true;
    }
    received_.clear();
  }
  changed_.notify_all();
  return DeviceStatus::Ok();
}

std::string ConnectProblem(const ConnectFailure& failure, const std::string& host,
                           milliseconds limit) {
  switch (failure.kind) {
    case ConnectFailure::Kind::NameNotFound:
      return "the host " + host + " was not found";
    case ConnectFailure::Kind::Refused:
      return "the server refused the connection";
    case ConnectFailure::Kind::TimedOut:
      return "no answer from the server within " + Seconds(limit);
    case ConnectFailure::Kind::Stopped:
      return "interrupted while connecting";
    default:
      return "the connection could not be made";
  }
}

}  // namespace

std::unique_ptr<ComDevice> OpenNetworkDevice(const NetPortName& name,
                                             const NetworkDeviceLimits& limits,
                                             std::function<bool()> stop) {
  ConnectFailure failure;
  std::unique_ptr<TcpSocket> socket =
      TcpSocket::Connect(name.host, name.port, limits.connect, stop, failure);
  if (!socket) {
    int code = failure.systemCode;
    if (failure.kind == ConnectFailure::Kind::NameNotFound)
      code = -1;  // the resolver's, not the system's
    if (failure.kind == ConnectFailure::Kind::Stopped) code = AbortedOperationCode();
    throw EComPort(ceOpen, code, ConnectProblem(failure, name.host, limits.connect));
  }
  auto device =
      std::make_unique<NetworkComDevice>(name, limits, std::move(stop), std::move(socket));
  device->Begin();
  return device;
}
