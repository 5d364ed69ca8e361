#include "tools/replay/replay_options.h"

#include "hosts/scripted/key_script.h"

namespace qv::replay {

std::variant<ReplayOptions, std::string> ParseOptions(std::span<const std::string_view> args) {
    ReplayOptions options;
    bool haveScript = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool takesValue = arg == "--trace" || arg == "--png" || arg == "--until" || arg == "--scale";
        if (takesValue && i + 1 == args.size()) return std::string(arg) + " needs a value";
        const std::string_view value = takesValue ? args[i + 1] : std::string_view{};
        if (takesValue) ++i;

        if (arg == "--trace") {
            if (options.Trace) return "--trace given twice";
            if (value.empty()) return "--trace needs a file name";
            options.Trace = std::string(value);
        } else if (arg == "--png") {
            const std::size_t colon = value.find(':');
            const auto when = ParseMilliseconds(value.substr(0, colon));
            if (colon == std::string_view::npos || !when || colon + 1 == value.size())
                return "--png wants MS:FILE, not '" + std::string(value) + "'";
            options.Pngs.push_back({*when, std::string(value.substr(colon + 1))});
        } else if (arg == "--until") {
            if (options.Until) return "--until given twice";
            const auto when = ParseMilliseconds(value);
            if (!when) return "--until wants a time in milliseconds, not '" + std::string(value) + "'";
            options.Until = *when;
        } else if (arg == "--scale") {
            if (value.size() != 1 || value[0] < '1' || value[0] > '0' + MaxScale)
                return "--scale wants 1 to " + std::to_string(MaxScale) + ", not '" + std::string(value) + "'";
            options.Scale = value[0] - '0';
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return "unknown option '" + std::string(arg) + "'";
        } else {
            if (haveScript) return "more than one script given";
            options.Script = std::string(arg);
            haveScript = true;
        }
    }
    if (!haveScript) return "no script given";
    return options;
}

}  // namespace qv::replay
