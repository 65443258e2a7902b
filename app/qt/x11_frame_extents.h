// The frame an X11 window manager is going to put around a window, asked for before the window
// is mapped (_NET_REQUEST_FRAME_EXTENTS), so that it can be centred with its frame at once.
#pragma once

#include <QMargins>
#include <optional>

class QWidget;

// The frame's widths, or nothing: not on X11, no window manager that answers such requests, or no
// answer within a short wait. The window must exist natively and not be mapped yet.
std::optional<QMargins> FrameExtentsBeforeMapping(QWidget& window);
