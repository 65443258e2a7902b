// Placeholder until the settings dialog lands; replaced by the dialog's own implementation.
#include "serial/com_port.h"

void TComPort::ShowSetupDialog() {}
