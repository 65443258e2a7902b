// A pseudo-terminal pair standing in for the serial device: the port object opens the slave by
// its path; the test holds the master, the far end of the line, and records what arrives there.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

class PtyPair {
 public:
  using Clock = std::chrono::steady_clock;
  struct Chunk {
    Clock::time_point at;
    std::string bytes;
  };

  PtyPair();  // throws std::runtime_error when no pseudo-terminal can be had
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The slave's device path, e.g. /dev/pts/7: what the port object's Port names.
  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }
  // A descriptor of the slave that the pair keeps open (-1 after HangUp): for reading back the
  // line settings the port object gave the tty.
  int SlaveFd() const { return slaveKeeper_; }

  // Records every byte that reaches the far end, with the time it was read, on a thread of its
  // own, until StopRecording or destruction.
  void StartRecording();
  void StopRecording();
  std::string Received() const;
  std::vector<Chunk> Chunks() const;
  // Waits until at least n bytes have arrived or the time is up; returns what has arrived.
  std::string WaitForBytes(std::size_t n, std::chrono::milliseconds limit) const;

  // Sends bytes from the far end to the port (XOFF 0x13, XON 0x11, ...).
  void SendFromDevice(const std::string& bytes);
  // Closes the far end: the device hangs up.
  void HangUp();

 private:
  void RecordLoop();

  int master_ = -1;
  std::string slavePath_;
  int slaveKeeper_ = -1;  // keeps the slave configured between openings by the port
  int stopPipe_[2] = {-1, -1};
  std::thread recorder_;
  mutable std::mutex mutex_;
  std::vector<Chunk> chunks_;
};
