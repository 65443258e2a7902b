/*
 * Turns the enum values of the serial settings into display texts, numbers and Windows event bits,
 * and texts and event bits back into values. The tables stand in enum order, so a value finds its
 * text or number by direct indexing, while a text finds its value by a linear search. The public
 * specializations and overloads pick the table for their type and leave the work to the shared
 * templates.
 */
#include "serial/com_values.h"

#include <array>
#include <cstddef>

namespace {

// Entry i of both arrays belongs together, and values[i] must have the numeric value i: TextOf
// indexes by the enum's number, while Lookup returns what stands in values. A change to an enum's
// order must be repeated in its table.
template <class E, std::size_t N>
struct ValueTable {
  std::array<E, N> values;
  std::array<std::string_view, N> texts;
};

constexpr ValueTable<TBaudRate, 16> kBaudRates{
    {brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
     br56000, br57600, br115200, br128000, br256000},
    {"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400",
     "56000", "57600", "115200", "128000", "256000"}};
// Parallel to kBaudRates: br9600 has the value 7, and entry 7 here is 9600.
constexpr std::array<int, 16> kNominalBaudRates{0,     110,    300,    600,   1200,  2400,
                                                4800,  9600,   14400,  19200, 38400, 56000,
                                                57600, 115200, 128000, 256000};
constexpr ValueTable<TDataBits, 4> kDataBits{{dbFive, dbSix, dbSeven, dbEight},
                                             {"5", "6", "7", "8"}};
constexpr ValueTable<TStopBits, 3> kStopBits{{sbOneStopBit, sbOne5StopBits, sbTwoStopBits},
                                             {"1", "1.5", "2"}};
constexpr ValueTable<TParityBits, 5> kParityBits{{prNone, prOdd, prEven, prMark, prSpace},
                                                 {"None", "Odd", "Even", "Mark", "Space"}};
constexpr ValueTable<TFlowControl, 4> kFlowControls{{fcHardware, fcSoftware, fcNone, fcCustom},
                                                    {"Hardware", "Software", "None", "Custom"}};

template <class E, std::size_t N>
std::string_view TextOf(const ValueTable<E, N>& table, E v) {
  // The unsigned cast turns a negative value into a huge index, so the one comparison below
  // catches both ends; an out-of-range value gives an empty text.
  const auto i = static_cast<std::size_t>(v);
  return i < N ? table.texts[i] : std::string_view{};
}

// The whole text must match: "EVEN" finds prEven, but "9600" with a trailing space finds nothing.
template <class E, std::size_t N>
std::optional<E> Lookup(const ValueTable<E, N>& table, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i)
    if (EqualIgnoringCase(table.texts[i], text)) return table.values[i];
  return std::nullopt;
}

// Windows EV_* bits in TComEvent order.
constexpr std::array<std::uint32_t, 10> kWindowsEventBits{
    0x0001 /*EV_RXCHAR*/, 0x0004 /*EV_TXEMPTY*/,
    0x0002 /*EV_RXFLAG*/, 0x0100 /*EV_RING*/,
    0x0040 /*EV_BREAK*/,  0x0008 /*EV_CTS*/,
    0x0010 /*EV_DSR*/,    0x0080 /*EV_ERR*/,
    0x0020 /*EV_RLSD*/,   0x0400 /*EV_RX80FULL*/};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths are what allow the loop to index b by the size of a.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::uint32_t WindowsEventMask(TComEvents events) {
  std::uint32_t mask = 0;
  // The set's own bits cannot be passed on as they are, because the orders differ: evTxEmpty is
  // bit 1 in the set but 0x0004 in the mask.
  for (std::size_t i = 0; i < kWindowsEventBits.size(); ++i)
    if (events.Contains(static_cast<TComEvent>(i))) mask |= kWindowsEventBits[i];
  return mask;
}

TComEvents EventsFromWindowsMask(std::uint32_t mask) {
  TComEvents events;
  // Mask bits without a table entry are dropped: 0x0201 gives a set with evRxChar alone.
  for (std::size_t i = 0; i < kWindowsEventBits.size(); ++i)
    if (mask & kWindowsEventBits[i]) events += static_cast<TComEvent>(i);
  return events;
}

template <>
std::span<const TBaudRate> AllValues<TBaudRate>() {
  // The span points into a table of static lifetime, so callers may keep it.
  return kBaudRates.values;
}
template <>
std::span<const TDataBits> AllValues<TDataBits>() {
  return kDataBits.values;
}
template <>
std::span<const TStopBits> AllValues<TStopBits>() {
  return kStopBits.values;
}
template <>
std::span<const TParityBits> AllValues<TParityBits>() {
  return kParityBits.values;
}
template <>
std::span<const TFlowControl> AllValues<TFlowControl>() {
  return kFlowControls.values;
}

std::string_view DisplayText(TBaudRate v) { return TextOf(kBaudRates, v); }
std::string_view DisplayText(TDataBits v) { return TextOf(kDataBits, v); }
std::string_view DisplayText(TStopBits v) { return TextOf(kStopBits, v); }
std::string_view DisplayText(TParityBits v) { return TextOf(kParityBits, v); }
std::string_view DisplayText(TFlowControl v) { return TextOf(kFlowControls, v); }

template <>
std::optional<TBaudRate> ValueFromText<TBaudRate>(std::string_view t) {
  return Lookup(kBaudRates, t);
}
template <>
std::optional<TDataBits> ValueFromText<TDataBits>(std::string_view t) {
  return Lookup(kDataBits, t);
}
template <>
std::optional<TStopBits> ValueFromText<TStopBits>(std::string_view t) {
  return Lookup(kStopBits, t);
}
template <>
std::optional<TParityBits> ValueFromText<TParityBits>(std::string_view t) {
  return Lookup(kParityBits, t);
}
template <>
std::optional<TFlowControl> ValueFromText<TFlowControl>(std::string_view t) {
  return Lookup(kFlowControls, t);
}

// A value outside the enum also gives 0, the same answer as brCustom.
int NominalBaudRate(TBaudRate v) {
  const auto i = static_cast<std::size_t>(v);
  return i < kNominalBaudRates.size() ? kNominalBaudRates[i] : 0;
}

// Relies on the enum counting up from dbFive at 0: dbEight is 3, which gives 8.
int DataBitCount(TDataBits v) { return 5 + static_cast<int>(v); }
