#include "cli/port_listing.h"

#include "cli/port_listing_format.h"
#include "serial/port_details.h"

void PrintPortListing(std::ostream& out, bool json) {
  const std::vector<PortDetails> ports = ListSerialPortDetails();
  out << (json ? FormatPortListingJson(ports) : FormatPortListing(ports));
}
