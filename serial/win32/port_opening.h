// Opening a port without holding the user-interface thread: CreateFile runs on a thread of its
// own (a Bluetooth link connects inside it, which can take many seconds) while the caller waits
// responsively; an opening that has not returned within the limit is given up.
#pragma once

#include <string>

#include "serial/win32/comm_driver.h"
#include "serial/win32/win32_com_device.h"

// The opened handle, or INVALID_HANDLE_VALUE with the system's code in `error`
// (ERROR_SEM_TIMEOUT when given up, as the system reports a link that does not connect). A
// handle that arrives after the opening was given up is closed as it comes.
HANDLE OpenPortResponsive(CommDriver& driver, const std::wstring& path,
                          const Win32WaitTimings& timings, DWORD& error);
