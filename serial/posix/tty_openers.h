// Whether a process other than us has a tty open, from /proc: every process's open descriptors
// compared with the tty by device number. Opens nothing, so no tty is touched by looking.
#pragma once

enum class OtherOpeners { None, Some, Unknown };

// ours: our descriptor of the tty, which does not count (other descriptors of this process do).
// Unknown when no opener was found but some process's descriptors could not be read.
OtherOpeners OtherOpenersOf(int ours);
