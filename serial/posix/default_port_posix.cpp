// The port a new port object names until told otherwise: the first serial port of Linux.
#include "serial/com_settings.h"

std::string DefaultPortName() { return "/dev/ttyS0"; }
