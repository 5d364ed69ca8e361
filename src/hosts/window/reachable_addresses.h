// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The IPv4 addresses another machine may reach this one at, for the command
// a host gives the other player: those of the network interfaces that are
// up, the loopback left out (it reaches only this machine).

#include <ifaddrs.h>

#include <string>
#include <vector>

namespace qv {

// This machine's, in the system's order; none when it has no such address
// or the system cannot say.
std::vector<std::string> ReachableAddresses();
// Those of the interfaces in `interfaces` (a list as getifaddrs makes), each once.
std::vector<std::string> ReachableAddresses(const ifaddrs* interfaces);

}  // namespace qv
