/*
 * Every choice but None gives navy text and an enabled button.
 */
#include "window/installer_status.h"

InstallerStatus StatusFor(InstallerChoice choice) {
  const bool found = choice != InstallerChoice::None;
  return {InstallerFoundText(choice), found ? kStatusNavy : kStatusRed, found};
}
