// The user-interface thread's message handling, shared by the event loop, the lamps' processing
// of pending messages and the settings dialog's modal loop: keys for a window of this program go
// through the dialog manager first (Tab, Enter, Space, Escape, Alt and a label's access key),
// everything else is dispatched.
#pragma once

#include "serial/win32/win32_api.h"

void DispatchThroughDialogManager(MSG& message);

// Handles every message pending for this thread and returns when none is left. A quit request
// met on the way is left for the outermost loop.
void ProcessPendingMessages();
