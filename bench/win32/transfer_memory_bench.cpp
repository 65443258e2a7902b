// Prints what one transfer through the real window leaves behind, over many transfers in one
// process: the program's own heap (the blocks and bytes of every operator new not yet deleted,
// the scripted driver's records of the wire included), the process's private
// bytes and working set, and its kernel handles, GDI and USER objects and threads. The device is
// a scripted driver behind the real Windows device layer, so what grows is the program's or the
// system's user interface, not a serial driver's.
//   memory_per_transfer <figure> <bytes or count per transfer> (first and last of N transfers)
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/win32/message_boxes.h"
#include "app/win32/message_pump.h"
#include "app/win32/win32_main_window.h"
#include "scripted_driver.h"
#include "serial/win32/win32_com_device.h"

// ---- the program's live heap: every allocation through operator new, less those deleted ----

namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> liveBlocks{0};
}  // namespace

// The C runtime knows each block's size (_msize), so nothing is stored beside it.
void* operator new(std::size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  liveBytes += static_cast<long long>(_msize(block));
  ++liveBlocks;
  return block;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  liveBytes -= static_cast<long long>(_msize(p));
  --liveBlocks;
  std::free(p);
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

class NoBoxes : public MessageBoxes {
 public:
  void ShowError(HWND, const std::wstring&, const std::wstring& text) override {
    errors.push_back(text);
  }
  void ShowMessage(HWND, const std::wstring&, const std::wstring&) override {}
  std::vector<std::wstring> errors;
};

struct Figures {
  long long blocks;
  long long heap;
  long long privateBytes;
  long long workingSet;
  long long handles;
  long long gdi;
  long long user;
  long long threads;
};

long long ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  long long n = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++n;
  CloseHandle(snapshot);
  return n;
}

Figures Measure() {
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                       sizeof memory);
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  return Figures{liveBlocks.load(),
                 liveBytes.load(),
                 static_cast<long long>(memory.PrivateUsage),
                 static_cast<long long>(memory.WorkingSetSize),
                 static_cast<long long>(handles),
                 static_cast<long long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)),
                 static_cast<long long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)),
                 ThreadCount()};
}

// A figure the system does not keep (Wine gives 0 for private bytes, handles and GUI objects)
// is said to be missing, not shown as flat.
void Print(const char* name, long long first, long long last, int transfers) {
  if (first == 0 && last == 0) {
    std::printf("memory_per_transfer %s (not reported by this system)\n", name);
    return;
  }
  std::printf(
      "memory_per_transfer %s %+.1f (%lld after the warm-up, %lld after %d more transfers)\n", name,
      static_cast<double>(last - first) / transfers, first, last, transfers);
}

}  // namespace

int main(int argc, char** argv) {
  const int transfers = argc > 1 ? std::atoi(argv[1]) : 200;
  const int warmUp = 20;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("veska-memory-bench-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "VESKA.BAS", std::ios::binary) << "10 PRINT \"VESKA\"\r\n20 END\r\n";
  std::filesystem::current_path(folder);

  int failures = 0;
  Figures first{}, last{};
  {
    ScriptedDriver driver;
    const std::unique_ptr<ComDeviceLayer> layer = MakeWin32DeviceLayer(driver);
    NoBoxes boxes;
    Win32MainWindow window("bench", boxes, *layer);
    window.Behaviour().ComPort().SetPort("COM5");
    window.Behaviour().ComPort().SetBaudRate(br115200);  // short pauses
    ShowWindow(window.Handle(), SW_SHOWNORMAL);
    UpdateWindow(window.Handle());
    ProcessPendingMessages();
    for (int i = 0; i < warmUp + transfers; ++i) {
      if (i == warmUp) first = Measure();
      window.Behaviour().OnTransferPressed();
      ProcessPendingMessages();
    }
    last = Measure();
    failures = static_cast<int>(boxes.errors.size());
    std::printf("transfers %d after %d to warm up, %d failed, %zu bytes on the wire\n", transfers,
                warmUp, failures, driver.Wire().size());
  }
  // Blocks first: the scripted driver keeps what went out on its wire and each purge's flags in
  // growing buffers (bytes), but in the same few blocks; a leak adds blocks.
  Print("heap_blocks", first.blocks, last.blocks, transfers);
  Print("heap_bytes", first.heap, last.heap, transfers);
  Print("private_bytes", first.privateBytes, last.privateBytes, transfers);
  Print("working_set_bytes", first.workingSet, last.workingSet, transfers);
  Print("kernel_handles", first.handles, last.handles, transfers);
  Print("gdi_objects", first.gdi, last.gdi, transfers);
  Print("user_objects", first.user, last.user, transfers);
  Print("threads", first.threads, last.threads, transfers);
  std::error_code ignored;
  std::filesystem::current_path(folder.parent_path(), ignored);
  std::filesystem::remove_all(folder, ignored);
  return failures == 0 ? 0 : 1;
}
