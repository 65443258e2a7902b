// The port list from the registry: what the system lists, and the rules for reading and sorting it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "far_end.h"
#include "serial/port_list.h"

namespace {

// Tests the order of port names on its own, then the list that ListSerialPorts builds, first from
// what the system has registered and then from registry values the tests write themselves. The
// fixture saves the values of SERIALCOMM and empties the key before each of its tests, and writes
// the saved values back afterwards. The key is shared by the whole machine: the process needs
// write access to HKEY_LOCAL_MACHINE, and other programs see the test's values while it runs.
const wchar_t kSerialComm[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

// `less` is the expected PortNameLess(a, b). Names that differ only in case give false both ways,
// as std::sort needs for equal elements.
struct OrderCase {
  const char* a;
  const char* b;
  bool less;
};

TEST(Win32PortNameLess, ComparesCharacterByCharacterIgnoringCase) {
  // Digits are not read as numbers: COM10 comes before COM2 because '1' is below '2'. CO-MB comes
  // before COMA because '-' is below 'M' at the third character; with the hyphen skipped, COMB
  // would come after COMA.
  const OrderCase cases[] = {
      {"COM1", "COM10", true},
      {"COM10", "COM1", false},
      {"COM10", "COM2", true},
      {"COM2", "COM10", false},
      {"com2", "COM3", true},
      {"COM3", "com2", false},
      {"COM1", "com1", false},
      {"com1", "COM1", false},
      {"COM", "COM1", true},
      {"COM9", "COM10", false},
      {"COMA", "comb", true},
      // Hyphens and apostrophes count as characters (a word sort would skip them).
      {"CO-MB", "COMA", true},
      {"COMA", "CO-MB", false},
      {"CO'MB", "COMA", true},
      {"COMA", "CO'MB", false},
      {"USB-2", "USB1", true},
  };
  for (const OrderCase& c : cases) EXPECT_EQ(PortNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// The ports the test script registered with Wine, which lists them in SERIALCOMM.
TEST(Win32PortList, ListsThePortsTheSystemRegistered) {
  const std::vector<std::string> registered = FarEnd::RegisteredPorts();
  if (registered.empty())
    GTEST_SKIP() << "no registered ports: run through scripts/test-windows.sh";
  const std::vector<std::string> listed = ListSerialPorts();
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), PortNameLess));
  std::vector<std::string> found;
  // The system may list other ports too, so only registered names are kept, in listed order; one
  // missing or listed twice fails the comparison below.
  for (const std::string& name : listed)
    if (std::find(registered.begin(), registered.end(), name) != registered.end())
      found.push_back(name);
  std::vector<std::string> expected = registered;
  std::sort(expected.begin(), expected.end(), PortNameLess);
  EXPECT_EQ(found, expected);
}

// Replaces the values of SERIALCOMM for one test and puts the original ones back afterwards.
class SerialCommValues : public ::testing::Test {
 protected:
  // Type and raw bytes are kept as read, so values that are not text are restored unchanged too.
  struct Value {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
  };

  void SetUp() override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialComm, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      existed_ = true;
      for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // RegEnumValueW overwrites nameUnits with the name's length, so the capacity is set afresh
        // each round. Without a data buffer the call gives only the size, and the query below
        // fetches the bytes.
        DWORD nameUnits = 256, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &nameUnits, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
          break;
        Value v{std::wstring(name, nameUnits), type, std::vector<BYTE>(size)};
        RegQueryValueExW(key, v.name.c_str(), nullptr, nullptr, v.data.data(), &size);
        saved_.push_back(std::move(v));
      }
      RegCloseKey(key);
    }
    RecreateKey();
  }

  void TearDown() override {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSerialComm);
    // A key that was absent before the test stays absent.
    if (!existed_) return;
    HKEY key = CreateKey();
    for (const Value& v : saved_)
      RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(),
                     static_cast<DWORD>(v.data.size()));
    RegCloseKey(key);
  }

  // The list's key lives under the volatile HARDWARE branch, so it is created volatile too.
  static HKEY CreateKey() {
    // The caller must close the returned handle.
    HKEY key = nullptr;
    const LSTATUS status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSerialComm, 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
    EXPECT_EQ(status, ERROR_SUCCESS);
    return key;
  }

  void RecreateKey() {
    // Deleting comes first because creating a key that exists just opens it, old values included.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSerialComm);
    RegCloseKey(CreateKey());
  }

  static void SetText(const wchar_t* name, const std::wstring& text, bool withNul = true) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialComm, 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    // The size is in bytes: COM5 takes 10 with its NUL and 8 without.
    const DWORD bytes = static_cast<DWORD>((text.size() + (withNul ? 1 : 0)) * sizeof(wchar_t));
    EXPECT_EQ(
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes),
        ERROR_SUCCESS);
    RegCloseKey(key);
  }

  static void SetNumber(const wchar_t* name, DWORD number) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialComm, 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                             sizeof number),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

 private:
  bool existed_ = false;
  std::vector<Value> saved_;
};

TEST_F(SerialCommValues, SortsIgnoringCaseKeepsSpellingAndDuplicates) {
  SetText(L"\\Device\\Serial9", L"COM10");
  SetText(L"\\Device\\Serial1", L"com2");
  SetText(L"\\Device\\Serial0", L"COM1");
  SetText(L"\\Device\\Serial2", L"Com3");
  SetText(L"\\Device\\VirtualA", L"COM2");
  // Only the data counts: a value name looking like another port changes nothing.
  SetText(L"COM99", L"USB0");
  const std::vector<std::string> listed = ListSerialPorts();
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(listed[0], "COM1");
  EXPECT_EQ(listed[1], "COM10");
  // The two spellings of COM2 compare equal; both stay, as spelled, in either order.
  EXPECT_TRUE((listed[2] == "com2" && listed[3] == "COM2") ||
              (listed[2] == "COM2" && listed[3] == "com2"));
  EXPECT_EQ(listed[4], "Com3");
  EXPECT_EQ(listed[5], "USB0");
}

TEST_F(SerialCommValues, TakesTheDataWithOrWithoutItsTerminatingNul) {
  SetText(L"a", L"COM5", true);
  SetText(L"b", L"COM6", false);
  EXPECT_EQ(ListSerialPorts(), (std::vector<std::string>{"COM5", "COM6"}));
}

// Relies on values being enumerated in the order written. Skipping the number instead of stopping
// would also list COM1.
TEST_F(SerialCommValues, StopsAtTheFirstValueThatIsNoText) {
  SetText(L"first", L"COM4");
  SetNumber(L"second", 7);
  SetText(L"third", L"COM1");
  EXPECT_EQ(ListSerialPorts(), std::vector<std::string>{"COM4"});
}

TEST_F(SerialCommValues, AnEmptyOrMissingKeyGivesAnEmptyList) {
  // SetUp has left the key present but without values.
  EXPECT_TRUE(ListSerialPorts().empty());
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSerialComm), ERROR_SUCCESS);
  EXPECT_TRUE(ListSerialPorts().empty());
}

}  // namespace
