// The value sets: order, display texts, nominal numbers, case-insensitive lookup; event masks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/com_values.h"

namespace {

// Checks that each enum's values, display texts and numbers stay in step, and that event sets
// convert to Windows masks and back. AllValues supplies the order for the value tests; TextsOf
// walks it to collect the texts, and the lookup tests go the other way, from text to an optional
// value. The mask tests convert in both directions before trying the set operators. No state is
// shared between tests.
template <class E>
std::vector<std::string> TextsOf() {
  std::vector<std::string> texts;
  // Building a std::string from each text makes the later comparison go by content.
  for (E v : AllValues<E>()) texts.emplace_back(DisplayText(v));
  return texts;
}

using Texts = std::vector<std::string>;

// Vector equality checks length and order as well as the texts, so a new enum value needs its text
// at the same place here. Custom comes first among the baud rates but last in flow control.
TEST(ValueSets, DisplayTextsInSetOrder) {
  EXPECT_EQ(TextsOf<TBaudRate>(),
            (Texts{"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                   "38400", "56000", "57600", "115200", "128000", "256000"}));
  EXPECT_EQ(TextsOf<TDataBits>(), (Texts{"5", "6", "7", "8"}));
  EXPECT_EQ(TextsOf<TStopBits>(), (Texts{"1", "1.5", "2"}));
  EXPECT_EQ(TextsOf<TParityBits>(), (Texts{"None", "Odd", "Even", "Mark", "Space"}));
  EXPECT_EQ(TextsOf<TFlowControl>(), (Texts{"Hardware", "Software", "None", "Custom"}));
}

TEST(ValueSets, ValuesInDeclaredOrder) {
  const auto rates = AllValues<TBaudRate>();
  // ASSERT ends the test here on a wrong size, before rates[7] and back() could read outside the
  // set.
  ASSERT_EQ(rates.size(), 16u);
  EXPECT_EQ(rates.front(), brCustom);
  EXPECT_EQ(rates[7], br9600);
  EXPECT_EQ(rates.back(), br256000);
  EXPECT_EQ(AllValues<TDataBits>().back(), dbEight);
  EXPECT_EQ(AllValues<TStopBits>()[1], sbOne5StopBits);
  EXPECT_EQ(AllValues<TParityBits>()[3], prMark);
  EXPECT_EQ(AllValues<TFlowControl>()[1], fcSoftware);
}

TEST(ValueSets, NominalBaudRateOfEveryValue) {
  // This list runs parallel to the baud rate order. brCustom has no rate of its own and gives 0.
  const std::vector<int> expected{0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                  14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
  std::vector<int> actual;
  for (TBaudRate v : AllValues<TBaudRate>()) actual.push_back(NominalBaudRate(v));
  EXPECT_EQ(actual, expected);
}

TEST(ValueSets, DataBitCounts) {
  EXPECT_EQ(DataBitCount(dbFive), 5);
  EXPECT_EQ(DataBitCount(dbEight), 8);
}

// The rows serve several enums, which is why the value is a plain int that their enumerators
// convert to.
struct LookupCase {
  std::string text;
  std::optional<int> value;  // as the enum's number; nullopt: no match
};

// Only letter case is forgiven; otherwise the whole text must match. A leading space in " 9600",
// the extra letter in "Nonee" and the shortened "soft" all find nothing.
TEST(ValueSets, LookupIgnoresLetterCase) {
  const std::vector<LookupCase> baud{
      {"custom", brCustom},   {"CUSTOM", brCustom},    {"9600", br9600},  {"256000", br256000},
      {"9601", std::nullopt}, {" 9600", std::nullopt}, {"", std::nullopt}};
  for (const auto& c : baud) {
    auto v = ValueFromText<TBaudRate>(c.text);
    // Both sides become optional<int> so that they compare; v is dereferenced only when it holds a
    // value, and no match stays nullopt.
    EXPECT_EQ(v ? std::optional<int>(*v) : std::nullopt, c.value) << c.text;
  }
  const std::vector<LookupCase> parity{{"none", prNone},   {"oDD", prOdd},
                                       {"EVEN", prEven},   {"mark", prMark},
                                       {"Space", prSpace}, {"Nonee", std::nullopt}};
  for (const auto& c : parity) {
    auto v = ValueFromText<TParityBits>(c.text);
    EXPECT_EQ(v ? std::optional<int>(*v) : std::nullopt, c.value) << c.text;
  }
  const std::vector<LookupCase> flow{{"hardware", fcHardware},
                                     {"SOFTWARE", fcSoftware},
                                     {"none", fcNone},
                                     {"cUsToM", fcCustom},
                                     {"soft", std::nullopt}};
  for (const auto& c : flow) {
    auto v = ValueFromText<TFlowControl>(c.text);
    EXPECT_EQ(v ? std::optional<int>(*v) : std::nullopt, c.value) << c.text;
  }
  EXPECT_EQ(ValueFromText<TStopBits>("1.5"), sbOne5StopBits);
  // The decimal sign is fixed as a point, so a comma finds nothing.
  EXPECT_EQ(ValueFromText<TStopBits>("1,5"), std::nullopt);
  EXPECT_EQ(ValueFromText<TDataBits>("7"), dbSeven);
  EXPECT_EQ(ValueFromText<TDataBits>("9"), std::nullopt);
}

// The round trip would fail if two values of one set shared a text. Across sets texts do repeat,
// such as "None" for parity and flow control, so the template argument decides which set is
// searched.
TEST(ValueSets, EveryDisplayTextLooksUpItsOwnValue) {
  for (TBaudRate v : AllValues<TBaudRate>()) EXPECT_EQ(ValueFromText<TBaudRate>(DisplayText(v)), v);
  for (TDataBits v : AllValues<TDataBits>()) EXPECT_EQ(ValueFromText<TDataBits>(DisplayText(v)), v);
  for (TStopBits v : AllValues<TStopBits>()) EXPECT_EQ(ValueFromText<TStopBits>(DisplayText(v)), v);
  for (TParityBits v : AllValues<TParityBits>())
    EXPECT_EQ(ValueFromText<TParityBits>(DisplayText(v)), v);
  for (TFlowControl v : AllValues<TFlowControl>())
    EXPECT_EQ(ValueFromText<TFlowControl>(DisplayText(v)), v);
}

// 0x5FF is bits 0 to 8 (0x1FF) plus bit 10 (0x400). Bit 9 belongs to no event, which is why ten
// events do not give 0x3FF.
TEST(EventMask, AllTenEventsGive0x5FF) {
  EXPECT_EQ(WindowsEventMask(TComEvents::All()), 0x5FFu);
  EXPECT_EQ(EventsFromWindowsMask(0x5FF), TComEvents::All());
}

// The bits are the Win32 EV_ values written as numbers, so the test needs no Windows header. Going
// both ways for one event at a time shows up swapped bits, which the full mask would hide.
TEST(EventMask, EachEventItsOwnBit) {
  struct Case {
    TComEvent event;
    std::uint32_t bit;
  };
  const Case cases[] = {{evRxChar, 0x0001},  {evTxEmpty, 0x0004}, {evRxFlag, 0x0002},
                        {evRing, 0x0100},    {evBreak, 0x0040},   {evCTS, 0x0008},
                        {evDSR, 0x0010},     {evError, 0x0080},   {evRLSD, 0x0020},
                        {evRx80Full, 0x0400}};
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsEventMask(TComEvents{c.event}), c.bit) << c.event;
    EXPECT_EQ(EventsFromWindowsMask(c.bit), TComEvents{c.event}) << c.event;
  }
  EXPECT_EQ(WindowsEventMask(TComEvents{}), 0u);
  // Bits of several events are joined: 0x1 for evRxChar and 0x4 for evTxEmpty give 0x5.
  EXPECT_EQ(WindowsEventMask(TComEvents{evRxChar, evTxEmpty}), 0x5u);
}

TEST(EventMask, SetOperations) {
  TComEvents s{evTxEmpty};
  EXPECT_TRUE(s.Contains(evTxEmpty));
  EXPECT_FALSE(s.Contains(evRxChar));
  // Both operators change s in place: it grows to two events, then keeps evRxChar alone.
  s += evRxChar;
  s -= evTxEmpty;
  EXPECT_EQ(s, TComEvents{evRxChar});
  EXPECT_EQ((TComEvents::All() & TComEvents{evError}), TComEvents{evError});
  EXPECT_TRUE(TComEvents{}.Empty());
  // Bits beyond the ten events are not members.
  EXPECT_EQ(TComEvents::FromBits(0xFFFFFFFF), TComEvents::All());
}

}  // namespace
