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
#include "serial/win32/kernel_handle.h"

namespace {

// A device information set, destroyed on every path.
struct DeviceInfoSetTraits {
  using Handle = HDEVINFO;
  static HDEVINFO Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Held(HDEVINFO set) noexcept { return set != INVALID_HANDLE_VALUE && set != nullptr; }
  void Release(HDEVINFO set) const noexcept { SetupDiDestroyDeviceInfoList(set); }
};
using DeviceInfoSet = HandleOwner<DeviceInfoSetTraits>;

// A string of wide characters from registry or property data, up to its first NUL.
std::string TextOf(const std::vector<BYTE>& data, DWORD bytes) {
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), bytes / sizeof(wchar_t));
  text.erase(std::min(text.find(L'\0'), text.size()));
  return Utf8FromWide(text);
}

std::string PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  RegistryKey key(
      SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE));
  if (!key) return {};
  std::vector<BYTE> data(512);
  DWORD bytes = static_cast<DWORD>(data.size() - sizeof(wchar_t));
  DWORD type = 0;
  if (RegQueryValueExW(key.Get(), L"PortName", nullptr, &type, data.data(), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return TextOf(data, bytes);
}

std::string FriendlyNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  DWORD type = 0, bytes = 0;
  SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type, nullptr, 0, &bytes);
  if (bytes == 0) return {};
  std::vector<BYTE> data(bytes + sizeof(wchar_t));
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type, data.data(),
                                         bytes, &bytes) ||
      type != REG_SZ)
    return {};
  return TextOf(data, bytes);
}

// The friendly name of each present device of the Ports class, by its COM name, letter case
// as the device spells it.
std::map<std::wstring, std::string> FriendlyNamesByPort() {
  std::map<std::wstring, std::string> names;
  DeviceInfoSet set(SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT));
  if (!set) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set.Get(), index, &device); ++index) {
    const std::string port = PortNameOf(set.Get(), device);
    if (port.empty()) continue;
    const std::string friendly = FriendlyNameOf(set.Get(), device);
    if (!friendly.empty()) names.emplace(WideFromUtf8(port), friendly);
  }
  return names;
}

// COM names are matched ignoring letter case, as Windows treats device names.
std::wstring Folded(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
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
