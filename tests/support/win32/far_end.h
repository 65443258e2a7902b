// The test program's side of the far end: a client of far_end_server, which runs on the Linux
// side of Wine and holds the pseudo-terminal that the port under test is mapped to.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class FarEnd {
 public:
  // Connects to the server named by VESKA_FAR_END ("port" on 127.0.0.1); throws when it cannot.
  FarEnd();
  ~FarEnd();
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;

  // True when the environment names a server; tests that need the line skip without one.
  static bool Available();
  // The COM port that the far end's line is mapped to.
  static std::string PortName();
  // The COM ports the test script registered with Wine (VESKA_REGISTERED_PORTS); none outside it.
  static std::vector<std::string> RegisteredPorts();

  // A fresh line: a new pseudo-terminal behind the port, nothing received yet.
  void OpenLine();
  void Send(const std::string& bytes);
  std::string WaitForBytes(std::size_t n, std::chrono::milliseconds limit);
  std::string Received();
  // What has arrived, as read from the line, each piece with its arrival time in milliseconds
  // after the first piece.
  struct TimedBytes {
    long long atMs;
    std::string bytes;
  };
  std::vector<TimedBytes> ReceivedWithTimes();
  // When each line of expected (up to and with its CR LF), and what follows the last line, began
  // to arrive, in the times of ReceivedWithTimes; the pacing between lines shows in the gaps.
  std::vector<long long> LineStarts(const std::string& expected);
  void HangUp();
  // The line settings that the tty keeps, as the port left them, e.g. "speed=9600 stop=1
  // parodd=0 cmspar=0 ixon=1 ixoff=1 crtscts=0 vstart=17 vstop=19". A pseudo-terminal
  // always runs 8 data bits without a parity bit, so those two are not shown.
  std::string LineSettings();

  // A fresh line played by the simulated slow machine (see tests/support/simulated_device.h);
  // Received then gives what it got.
  void OpenSlowMachine(std::chrono::milliseconds storeTime, bool echo, const std::string& prompt,
                       std::size_t loseLine = 0, std::size_t loseColumn = 0,
                       const std::string& onEnd = {});
  std::vector<std::string> Stored();
  std::size_t Dropped();
  // A fresh line played by the Bywater BASIC interpreter; what it wrote, and a line typed to it.
  void OpenBasic();
  std::string BasicOutput();
  void TypeToBasic(const std::string& line);

 private:
  std::string Call(const std::string& command);
  std::uintptr_t socket_;
  std::string buffer_;
};
