/*
 * Maps the detected choice to its file name and builds the status text from that name; None has an
 * empty name, hence its own sentence.
 */
#include "transfer/installer/installer_choice.h"

std::string InstallerFileName(InstallerChoice choice) {
  switch (choice) {
    case InstallerChoice::VeskaC:
      return "VESKAC.BAS";
    case InstallerChoice::Veska:
      return "VESKA.BAS";
    case InstallerChoice::None:
      break;
  }
  return {};
}

std::string InstallerFoundText(InstallerChoice choice) {
  if (choice == InstallerChoice::None) return "VESKA installer not found.";
  return InstallerFileName(choice) + " found.";
}
