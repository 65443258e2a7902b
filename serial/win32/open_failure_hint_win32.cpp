// Windows' own message for each code is not added: the number is what its documentation lists.
#include "serial/com_error.h"

std::string OpenFailureHint(int) { return {}; }
