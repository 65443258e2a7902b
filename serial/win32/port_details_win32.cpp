// What Windows says of the listed ports: the friendly name of the device behind each COM name,
// from the device installer's Ports class, whose devices carry their COM name as "PortName" in
// their hardware key. Ports no such device claims (Wine's, a virtual port driver's) get none.
#include "serial/win32/win32_api.h"

#include <setupapi.h>
#include <devguid.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "serial/port_details.h"
#include "serial/port_list.h"

namespace {

class DeviceInfoSet {
 public:
  explicit DeviceInfoSet(HDEVINFO set) : set_(set) {}
  ~DeviceInfoSet() {
    if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
  }
  DeviceInfoSet(const DeviceInfoSet&) = delete;
  DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
  HDEVINFO get() const { return set_; }

 private:
  HDEVINFO set_;
};

class OpenKey {
 public:
  explicit OpenKey(HKEY key) : key_(key) {}
  ~OpenKey() {
    if (key_ != INVALID_HANDLE_VALUE && key_ != nullptr) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }
  bool valid() const { return key_ != INVALID_HANDLE_VALUE && key_ != nullptr; }

 private:
  HKEY key_;
};

// A string of wide characters from registry or property data, up to its first NUL.
std::string TextOf(const std::vector<BYTE>& data, DWORD bytes) {
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), bytes / sizeof(wchar_t));
  text.erase(std::min(text.find(L'\0'), text.size()));
  return Utf8FromWide(text);
}

std::string PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  OpenKey key(SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE));
  if (!key.valid()) return {};
  std::vector<BYTE> data(512);
  DWORD bytes = static_cast<DWORD>(data.size() - sizeof(wchar_t));
  DWORD type = 0;
  if (RegQueryValueExW(key.get(), L"PortName", nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return TextOf(data, bytes);
}

std::string FriendlyNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  DWORD type = 0, bytes = 0;
  SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type, nullptr, 0, &bytes);
  if (bytes == 0) return {};
  std::vector<BYTE> data(bytes + sizeof(wchar_t));
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type, data.data(), bytes, &bytes) ||
      type != REG_SZ)
    return {};
  return TextOf(data, bytes);
}

// The friendly name of each present device of the Ports class, by its COM name, letter case
// as the device spells it.
std::map<std::wstring, std::string> FriendlyNamesByPort() {
  std::map<std::wstring, std::string> names;
  DeviceInfoSet set(SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT));
  if (set.get() == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set.get(), index, &device); ++index) {
    const std::string port = PortNameOf(set.get(), device);
    if (port.empty()) continue;
    const std::string friendly = FriendlyNameOf(set.get(), device);
    if (!friendly.empty()) names.emplace(WideFromUtf8(port), friendly);
  }
  return names;
}

// COM names are matched ignoring letter case, as Windows treats device names.
std::wstring Folded(std::wstring text) {
  if (!text.empty())
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

std::vector<PortDetails> ListSerialPortDetails() {
  std::map<std::wstring, std::string> friendly;
  for (auto& [port, name] : FriendlyNamesByPort()) friendly.emplace(Folded(port), name);
  std::vector<PortDetails> ports;
  for (const std::string& name : ListSerialPorts()) {
    PortDetails details;
    details.name = name;
    const auto found = friendly.find(Folded(WideFromUtf8(name)));
    if (found != friendly.end()) details.friendlyName = found->second;
    ports.push_back(std::move(details));
  }
  return ports;
}
