// A whole transfer against a pseudo-terminal standing in for the device, with a window stand-in
// that records what the transfer asks of it and a lamp that records what the port tells it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pty_pair.h"
#include "serial/com_port.h"
#include "temp_dir.h"
#include "transfer/installer_transfer.h"

// The window as the transfer sees it: logs "done" when a run returns Sent and notes whether the
// port was still open then; records each line's report, before its write, with the number of
// writes the device had seen then.
class RecordingHost : public TransferHost {
 public:
  explicit RecordingHost(const TComPort& port) : port_(port) {}
  void ShowProgress(const TransferProgress& p) override {
    if (p.line > 0) progress.push_back({p.line, p.lines, writesSeen ? writesSeen->size() : 0});
  }
  void Returned(TransferOutcome outcome) {
    if (outcome != TransferOutcome::Sent) return;
    log.push_back("done");
    portOpenAtDone = port_.Connected();
  }
  bool StopRequested() const override { return stopWhen && stopWhen(); }
  struct Progress {
    std::size_t line, lines, writesBefore;
    bool operator==(const Progress&) const = default;
  };
  std::vector<std::string> log;
  std::vector<Progress> progress;
  const std::vector<std::chrono::steady_clock::time_point>* writesSeen = nullptr;
  bool portOpenAtDone = false;
  std::function<bool()> stopWhen;  // the program is to end (a signal) when this says so

 private:
  const TComPort& port_;
};

// Like the window's lamps, handles the port's handed-over line events at every notification,
// and lets a test act at a given moment of the transfer.
class RecordingLamp : public ComIndicator {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RecordingLamp(TComPort& port) : port_(port) {}
  void ConnectionChanged(bool on) override {
    (on ? opens : closes).push_back(Clock::now());
    port_.ProcessHandedOverEvents();
    if (onConnection) onConnection(on);
  }
  void TransmissionChanged(bool on) override {
    if (!on) return;
    writes.push_back(Clock::now());
    port_.ProcessHandedOverEvents();
    if (onWrite) onWrite(writes.size());
  }
  std::vector<Clock::time_point> opens, closes, writes;
  std::function<void(bool)> onConnection;
  std::function<void(std::size_t)> onWrite;  // with the number of the write, from 1

 private:
  TComPort& port_;
};

class TransferTest : public testing::Test {
 protected:
  TransferTest() {
    pty.StartRecording();
    port.SetPort(pty.SlavePath());
    port.SetBaudRate(brCustom);
    port.BindIndicator(lamp);
    host.writesSeen = &lamp.writes;
  }
  ~TransferTest() override { port.UnbindIndicator(lamp); }

  // Runs a transfer and returns the error's message, or "" when it succeeded.
  template <class Error = std::exception>
  std::string RunExpecting(InstallerChoice choice = InstallerChoice::Veska) {
    try {
      host.Returned(transfer.Run(choice));
    } catch (const Error& e) {
      return e.what();
    }
    return "";
  }

  // Everything the device has received once the bytes in flight have arrived.
  std::string DeviceGot(std::size_t expected) {
    pty.WaitForBytes(expected, std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // nothing more trails behind
    return pty.Received();
  }

  TempWorkingDir dir;
  PtyPair pty;
  TComPort port;
  RecordingHost host{port};
  RecordingLamp lamp{port};
  InstallerTransfer transfer{port, host};

  const std::vector<std::string> kSucceeded{"done"};
  const std::vector<std::string> kFailed{};
};
