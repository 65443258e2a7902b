// How the guest's USB tests talk to the host's far end of the emulated USB-serial adapter. The
// adapter's data reach the far end through QEMU's chardev; the requests go over a line of their
// own (a virtio serial port), which keeps working while the adapter is unplugged.
//
// Each request is one text line, "<sequence> <request>"; its answer comes framed as
// "answer <sequence> <size>\n" and <size> bytes. The guest asks again with the same sequence
// number when no answer comes in time (a guest emulated on a loaded machine is slow, not
// silent); the far end then sends the same answer again, not a second report or unplug, and the
// guest drops any answer to an earlier number. Requests and what their answers hold:
//   "report\n"          -> "report <bytes> <lines>\n", the bytes that arrived since the previous
//                          report, then per line ended (LF) among them "<first_us> <end_us>\n":
//                          when its first byte and its LF arrived, in microseconds of the far
//                          end's clock
//   "unplug-after <K>\n"-> "armed\n"; once K more LFs have arrived, the adapter is unplugged
//                          (QMP device_del); whatever still arrives is kept and reported
//   "replug\n"          -> "replugged\n" once the adapter is plugged in again (QMP device_add),
//                          or "failed <why>\n"
//   "status\n"          -> "plugged\n" or "unplugged\n"
#pragma once

inline constexpr const char* kUsbAdapterId = "ftdi";          // the QEMU device id of the adapter
inline constexpr const char* kUsbAdapterSerial = "VK26FTDI";  // the serial number it is given
