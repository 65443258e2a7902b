// Waiting on the user-interface thread for a driver without looking hung: the system greys a
// window whose thread has not looked at its queue for 5 s and offers to end the program.
#pragma once

#include <chrono>
#include <optional>

#include "serial/win32/comm_driver.h"

// Waits for the event in slices, showing the system between them that the thread is alive
// (no input is taken). True once the event is set (or the wait itself fails, so that the caller
// reads the operation's own result); false when `limit` has passed first.
bool WaitResponsive(CommDriver& driver, HANDLE event,
                    std::optional<std::chrono::milliseconds> limit,
                    std::chrono::milliseconds slice);
