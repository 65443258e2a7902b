// The port a new port object names until told otherwise: the first serial port of Windows.
#include "serial/com_settings.h"

std::string DefaultPortName() { return "COM1"; }
