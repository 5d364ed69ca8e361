// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/reachable_addresses.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>

namespace qv {

std::vector<std::string> ReachableAddresses() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return {};
    std::vector<std::string> addresses = ReachableAddresses(interfaces);
    freeifaddrs(interfaces);
    return addresses;
}

std::vector<std::string> ReachableAddresses(const ifaddrs* interfaces) {
    std::vector<std::string> addresses;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        std::array<char, INET_ADDRSTRLEN> text{};
        if (inet_ntop(AF_INET, &address, text.data(), text.size()) == nullptr) continue;
        std::string shown(text.data());
        if (std::find(addresses.begin(), addresses.end(), shown) == addresses.end())
            addresses.push_back(std::move(shown));
    }
    return addresses;
}

}  // namespace qv
