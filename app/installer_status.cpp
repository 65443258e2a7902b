/*
 * Turns the detected installer into the status line's text and colour and the Transfer button's
 * state.
 */
#include "app/installer_status.h"

InstallerStatus StatusFor(InstallerChoice choice) {
  switch (choice) {
    case InstallerChoice::VeskaC: return {QStringLiteral("VESKAC.BAS found."), StatusNavy(), true};
    case InstallerChoice::Veska: return {QStringLiteral("VESKA.BAS found."), StatusNavy(), true};
    case InstallerChoice::None: break;
  }
  // Also reached by a value outside the enumeration, which leaves transfer disabled.
  return {QStringLiteral("VESKA installer not found."), QColor(255, 0, 0), false};
}
