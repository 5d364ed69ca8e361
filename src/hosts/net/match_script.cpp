#include "hosts/net/match_script.h"

#include <cstdio>

#include "hosts/scripted/key_names.h"

namespace qv::net {

std::string StartLine(TimeOfDay start) {
    char text[32];
    std::snprintf(text, sizeof text, "start %02u:%02u:%02u.%02u", unsigned{start.Hours}, unsigned{start.Minutes},
                  unsigned{start.Seconds}, unsigned{start.Hundredths});
    return text;
}

std::string KeyLine(const NetKey& event) {
    char time[40];
    const auto ns = static_cast<unsigned long long>(event.When);
    int length = std::snprintf(time, sizeof time, "%llu.%06llu", ns / 1'000'000, ns % 1'000'000);
    while (time[length - 1] == '0') --length;
    if (time[length - 1] == '.') --length;
    // Online keys are the players' own and the shared ones, all named.
    const std::string key = PcKeyName(event.Key).value_or("0x00");
    return std::string(time, static_cast<std::size_t>(length)) + (event.Down ? " down " : " up ") + key;
}

}  // namespace qv::net
