// How a probe tells the benchmark that its window has painted for the first time: it signals
// the named event given as its command line, then closes its window.
#pragma once

#include <string>

#include <windows.h>

inline void SignalFirstPaint() {
  const std::wstring name = GetCommandLineW();
  const std::wstring::size_type space = name.rfind(L' ');
  const std::wstring eventName = space == std::wstring::npos ? name : name.substr(space + 1);
  if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName.c_str())) {
    SetEvent(event);
    CloseHandle(event);
  }
}
