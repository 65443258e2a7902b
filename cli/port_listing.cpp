#include "cli/port_listing.h"

#include "cli/options.h"
#include "cli/port_listing_format.h"
#include "serial/port_details.h"

void PrintPortListing(std::ostream& out, std::ostream& err, bool json) {
  const std::vector<PortDetails> ports = ListSerialPortDetails();
  out << (json ? FormatPortListingJson(ports) : FormatPortListing(ports));
  // An empty listing alone reads like a hang or a fault; finding nothing is not an error.
  if (ports.empty()) err << kProgramName << ": no serial ports found\n";
}
