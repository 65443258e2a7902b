// --list-ports: the ports the window's Setup dialog would list, with what the system says of each.
#pragma once

#include <ostream>

// One port a line for people; with json, a JSON array of objects (cli/port_listing_format.h). No
// port at all is said on err.
void PrintPortListing(std::ostream& out, std::ostream& err, bool json);
