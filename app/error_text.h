// The text the error box shows for an error's message.
#pragma once

#include <QString>

// A full stop is appended when the message is not empty and its last character's code is above
// that of the full stop; so "Port Not Open" gains one and "... (Error: 2)" does not.
QString ErrorBoxText(const QString& message);
