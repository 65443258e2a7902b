#include "window/installer_status.h"

InstallerStatus StatusFor(InstallerChoice choice) {
  switch (choice) {
    case InstallerChoice::VeskaC: return {"VESKAC.BAS found.", kStatusNavy, true};
    case InstallerChoice::Veska: return {"VESKA.BAS found.", kStatusNavy, true};
    case InstallerChoice::None: break;
  }
  return {"VESKA installer not found.", kStatusRed, false};
}
