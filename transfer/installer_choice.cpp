/*
 * Turns the choice into a bare file name, without directory; unlisted values give an empty one.
 */
#include "transfer/installer_choice.h"

std::string InstallerFileName(InstallerChoice choice) {
  switch (choice) {
    case InstallerChoice::VeskaC: return "VESKAC.BAS";
    case InstallerChoice::Veska: return "VESKA.BAS";
    case InstallerChoice::None: break;
  }
  return {};
}
