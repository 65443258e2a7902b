// Figures for remote ports: veskasend-cli run as a script would, to devices behind ser2net on
// loopback (pseudo-terminals whose far ends read as fast as they can).
//   remote_bench
// 300 lines of 40 bytes at 9600 (96 ms a line): one remote port alone, then 32 remote ports on
// 4 ser2net instances at once (ratio of wall times), CPU per port per line, and pyserial's RFC
// 2217 client sending the same file through the same server with the same pauses (write a line,
// flush, sleep) as the one-port anchor. Printed, never asserted; not registered with ctest.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli_run.h"
#include "pty_pair.h"
#include "remote_servers.h"
#include "working_directory.h"

namespace {

// `ports` devices behind `servers` ser2net instances, one run of the program to all of them.
PortRun Cli(std::size_t servers, std::size_t perServer) {
  std::vector<std::unique_ptr<PtyPair>> devices;
  std::vector<std::unique_ptr<Ser2netServer>> running;
  std::vector<std::string> args{VESKA_CLI_PROGRAM, "-q"};
  for (std::size_t s = 0; s < servers; ++s) {
    std::vector<std::string> paths;
    for (std::size_t d = 0; d < perServer; ++d) {
      devices.push_back(std::make_unique<PtyPair>());
      devices.back()->StartRecording();
      paths.push_back(devices.back()->SlavePath());
    }
    running.push_back(std::make_unique<Ser2netServer>(paths, Ser2netOptions{}));
    for (std::size_t d = 0; d < perServer; ++d) {
      args.push_back("-p");
      args.push_back(running.back()->Url(d));
    }
  }
  return RunToDevices(args, devices);
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const WorkingDirectory scratch;
  { std::ofstream("VESKA.BAS", std::ios::binary) << InstallerText(kLines, kWidth); }

  std::printf(
      "veskasend-cli to ports behind ser2net on loopback, %zu lines of %zu bytes at 9600 (96 ms a line)\n",
      kLines, kWidth);
  const PortRun one = Cli(1, 1);
  PrintPortRun("1 remote port alone", "device", 1, one);
  const PortRun many = Cli(4, 8);
  PrintPortRun("32 remote ports on 4 ser2net instances at once", "device", 32, many);
  std::printf("ratio of wall times, 32 ports / 1 port: %.4f (goal <= 1.02)\n",
              many.child.wall / one.child.wall);

  PtyPair pty;
  pty.StartRecording();
  Ser2netServer server(pty.SlavePath());
  const ChildFigures anchor =
      RunChild({"/usr/bin/python3", VESKA_PYSERIAL_CLIENT, server.Url(), "VESKA.BAS", "96"});
  const std::size_t got = pty.WaitForBytes(kWireBytes, std::chrono::seconds(5)).size();
  if (anchor.status != 0) {
    std::printf("pyserial's client failed (status %d)\n", anchor.status);
  } else {
    std::printf("pyserial's RFC 2217 client (write, flush, sleep 96 ms), same file, same server\n");
    std::printf("  wall %.3f s, %zu bytes at the device, CPU %.3f s = %.4f ms a line\n",
                anchor.wall, got, anchor.cpu, anchor.cpu * 1000.0 / kLines);
    std::printf("ratio of wall times, 1 port / pyserial's client: %.4f\n",
                one.child.wall / anchor.wall);
  }
  return 0;
}
