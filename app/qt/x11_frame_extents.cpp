/*
 * Asks the window manager how wide a frame it will draw, using Qt's own X connection, and then
 * polls the window for the answer. The request and property names are first turned into atoms, and
 * the root window's list of supported atoms is checked, so that a manager which does not list the
 * request costs no waiting. Failures end in nullopt, not in an error. The calling thread blocks
 * meanwhile, for about a second when no answer comes.
 */
#include "app/qt/x11_frame_extents.h"

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// A window manager answers within milliseconds; a busy machine may hold it up for a while. A
// start-up must not hang on one that never answers: the frame is then centred after mapping.
constexpr int kAnswerWaitMs = 1000;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
// xcb hands out replies from malloc and leaves them to the caller, hence free and not delete.
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  // The 0 in the request has the server create an unknown name, so NONE here means that the
  // request itself failed.
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The four CARDINALs left, right, top, bottom of _NET_FRAME_EXTENTS, once the window has them.
std::optional<QMargins> ReadExtents(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t extents) {
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
      nullptr));
  // A property not set yet comes back with format 0, which reads as "no answer so far". Four
  // values of 32 bits make the 16 bytes.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
    return std::nullopt;
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // QMargins takes left, top, right, bottom, so the middle two change places: 4, 5, 28, 6 in the
  // property becomes left 4, top 28, right 5, bottom 6.
  return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                  static_cast<int>(v[3]));
}

bool Supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t what) {
  const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
      nullptr));
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes and an atom takes four, so 240 bytes are 60 atoms.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (atoms[i] == what) return true;
  return false;
}

}  // namespace

std::optional<QMargins> FrameExtentsBeforeMapping(QWidget& window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  // winId() creates the native window if there is none yet.
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return std::nullopt;
  const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
  if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
      !Supports(connection, screen->root, request))
    return std::nullopt;

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  // The message names our window but goes to the root window, with the event masks a window
  // manager listens on there.
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  QElapsedTimer waited;
  waited.start();
  // The property is read at least once, then about every 5 ms until the wait is used up.
  do {
    if (std::optional<QMargins> frame = ReadExtents(connection, id, extents)) return frame;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (waited.elapsed() < kAnswerWaitMs);
  return std::nullopt;
}
