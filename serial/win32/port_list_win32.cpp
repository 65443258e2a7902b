// The serial ports that Windows lists in the registry.
#include "serial/win32/win32_api.h"

#include <algorithm>
#include <string>
#include <vector>

#include "serial/port_list.h"
#include "serial/win32/kernel_handle.h"

namespace {

// The data of value number index as text, without its terminating NUL; false when it cannot be
// read as text (no such value, an error, or data that is not a string).
bool ReadValueText(HKEY key, DWORD index, std::wstring& text) {
  DWORD maxNameUnits = 0, maxDataBytes = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &maxNameUnits, &maxDataBytes, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  std::wstring name(maxNameUnits + 1, L'\0');
  std::vector<BYTE> data(maxDataBytes + sizeof(wchar_t));
  DWORD nameUnits = static_cast<DWORD>(name.size());
  DWORD dataBytes = static_cast<DWORD>(data.size());
  DWORD type = 0;
  if (RegEnumValueW(key, index, name.data(), &nameUnits, nullptr, &type, data.data(), &dataBytes) !=
      ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  text.assign(reinterpret_cast<const wchar_t*>(data.data()), dataBytes / sizeof(wchar_t));
  text.erase(std::find(text.begin(), text.end(), L'\0'), text.end());
  return true;
}

}  // namespace

std::vector<std::string> ListSerialPorts() {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &raw) != ERROR_SUCCESS)
    return {};
  RegistryKey key(raw);
  std::vector<std::string> ports;
  std::wstring text;
  for (DWORD index = 0; ReadValueText(key.Get(), index, text); ++index)
    ports.push_back(Utf8FromWide(text));
  std::stable_sort(ports.begin(), ports.end(), PortNameLess);
  return ports;
}

bool PortNameLess(const std::string& a, const std::string& b) {
  const std::wstring wa = WideFromUtf8(a);
  const std::wstring wb = WideFromUtf8(b);
  // SORT_STRINGSORT: character by character. Without it the system sorts as words, skipping
  // hyphens and apostrophes, so "CO-MB" would follow "COMA".
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, wa.data(),
                        static_cast<int>(wa.size()), wb.data(),
                        static_cast<int>(wb.size())) == CSTR_LESS_THAN;
}
