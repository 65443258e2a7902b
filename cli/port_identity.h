// Whether two port names lead to one port, so that one device is not opened twice at once.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Network names ("rfc2217://HOST:PORT", "socket://HOST:PORT") are no files: they are compared as
// text, letter case ignored. Other names: on Linux, the device they lead to (links followed,
// "." and ".." resolved); names that lead nowhere are compared as written, letter case counting.
// On Windows, COM names letter case ignored, with or without the \\.\ prefix.
bool SamePort(const std::string& a, const std::string& b);

// The first two names (in the order given) that lead to one port, if any.
using PortPair = std::pair<std::string, std::string>;
std::optional<PortPair> PortNamedTwice(const std::vector<std::string>& ports);

// A name with "://" in it: not a file.
bool IsNetworkPortName(const std::string& name);
