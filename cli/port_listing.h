// --list-ports: the ports the window's Setup dialog would list.
#pragma once

#include <ostream>

// One port a line; with json, a JSON array of objects.
void PrintPortListing(std::ostream& out, bool json);
