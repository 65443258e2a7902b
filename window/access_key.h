// A caption with its access key marked the way both toolkits read it: "&" before the key's
// letter, a literal "&" doubled.
#pragma once

#include <string>
#include <string_view>

// The caption with "&" before the first occurrence of `key` (letter case as given); without that
// letter, the caption with no key.
std::string WithAccessKey(std::string_view caption, char key);
