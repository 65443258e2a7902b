// The value sets of the serial settings: their order, display texts and nominal numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

enum TBaudRate {
  brCustom,
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
enum TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TComEvent {
  evRxChar,
  evTxEmpty,
  evRxFlag,
  evRing,
  evBreak,
  evCTS,
  evDSR,
  evError,
  evRLSD,
  evRx80Full
};

// A set of line events; bit i stands for the TComEvent with value i.
class TComEvents {
 public:
  constexpr TComEvents() = default;
  constexpr TComEvents(std::initializer_list<TComEvent> events) {
    for (TComEvent e : events) bits_ |= Bit(e);
  }
  static constexpr TComEvents All() { return FromBits((1u << (evRx80Full + 1)) - 1); }
  static constexpr TComEvents FromBits(std::uint32_t bits) {
    TComEvents s;
    s.bits_ = bits & ((1u << (evRx80Full + 1)) - 1);
    return s;
  }
  constexpr bool Contains(TComEvent e) const { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint32_t Bits() const { return bits_; }
  constexpr TComEvents& operator+=(TComEvent e) {
    bits_ |= Bit(e);
    return *this;
  }
  constexpr TComEvents& operator-=(TComEvent e) {
    bits_ &= ~Bit(e);
    return *this;
  }
  constexpr TComEvents operator&(TComEvents o) const { return FromBits(bits_ & o.bits_); }
  constexpr TComEvents operator|(TComEvents o) const { return FromBits(bits_ | o.bits_); }
  constexpr bool operator==(const TComEvents&) const = default;

 private:
  static constexpr std::uint32_t Bit(TComEvent e) { return 1u << static_cast<unsigned>(e); }
  std::uint32_t bits_ = 0;
};

// The Windows event mask (EV_*) that a set of line events stands for; all ten give 0x5FF.
std::uint32_t WindowsEventMask(TComEvents events);
TComEvents EventsFromWindowsMask(std::uint32_t mask);

// Every value of a set, in the set's order.
template <class E>
std::span<const E> AllValues();
template <>
std::span<const TBaudRate> AllValues<TBaudRate>();
template <>
std::span<const TDataBits> AllValues<TDataBits>();
template <>
std::span<const TStopBits> AllValues<TStopBits>();
template <>
std::span<const TParityBits> AllValues<TParityBits>();
template <>
std::span<const TFlowControl> AllValues<TFlowControl>();

std::string_view DisplayText(TBaudRate v);
std::string_view DisplayText(TDataBits v);
std::string_view DisplayText(TStopBits v);
std::string_view DisplayText(TParityBits v);
std::string_view DisplayText(TFlowControl v);

// Letter case is ignored; nullopt when no display text of the set matches.
template <class E>
std::optional<E> ValueFromText(std::string_view text);
template <>
std::optional<TBaudRate> ValueFromText<TBaudRate>(std::string_view text);
template <>
std::optional<TDataBits> ValueFromText<TDataBits>(std::string_view text);
template <>
std::optional<TStopBits> ValueFromText<TStopBits>(std::string_view text);
template <>
std::optional<TParityBits> ValueFromText<TParityBits>(std::string_view text);
template <>
std::optional<TFlowControl> ValueFromText<TFlowControl>(std::string_view text);

// Bits per second that a baud-rate value names; 0 for brCustom.
int NominalBaudRate(TBaudRate v);
// Number of data bits per character (5 to 8).
int DataBitCount(TDataBits v);

// ASCII letter case is ignored; other bytes compare as they are.
bool EqualIgnoringCase(std::string_view a, std::string_view b);
