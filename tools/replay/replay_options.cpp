// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/replay/replay_options.h"

#include <CLI/CLI.hpp>

#include <array>
#include <utility>

#include "hosts/key_script/key_script.h"
#include "hosts/key_script/shown_text.h"
#include "hosts/shared/same_file.h"

namespace qv::replay {
namespace {

// Every value option keeps each of its occurrences, one value each, so that
// a repeat is reported here in the tool's own words.
struct RawOptions {
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Scripts;
    std::vector<std::string> Traces;
    std::vector<std::string> Pngs;
    std::vector<std::string> Untils;
    std::vector<std::string> Scales;
    std::vector<std::string> Unknown;
};

// CLI11 reads the words; nothing here throws past this function.
std::optional<std::string> ReadWords(std::span<const std::string_view> args, RawOptions& raw) {
    CLI::App app("quindravolex-replay");
    app.set_help_flag();  // its text is the tool's own, printed by main
    app.add_flag("-h,--help", raw.Help);
    app.add_flag("--version", raw.Version);
    app.add_option("SCRIPT", raw.Scripts);
    const std::array<std::pair<const char*, std::vector<std::string>*>, 4> valued{
        {{"--trace", &raw.Traces}, {"--png", &raw.Pngs}, {"--until", &raw.Untils}, {"--scale", &raw.Scales}}};
    for (const auto& [name, values] : valued)
        app.add_option(name, *values)
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.allow_extras();
    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        app.parse(words);
    } catch (const CLI::ArgumentMismatch& error) {
        // "--trace: 1 required TEXT missing"
        const std::string_view what = error.what();
        return std::string(what.substr(0, what.find(':'))) + " needs a value";
    } catch (const CLI::ParseError& error) {
        return ShownText(error.what(), 200);
    }
    for (std::string& word : app.remaining())
        if (word != "--") raw.Unknown.push_back(std::move(word));
    return std::nullopt;
}

std::string OnlyOnce(std::string_view option) { return std::string(option).append(" given twice"); }

// An output written onto the script, or two outputs onto one file, would
// leave only the last of them.
std::optional<std::string> SharedFile(const ReplayOptions& options) {
    std::vector<std::string> paths{options.Script};
    if (options.Trace) paths.push_back(*options.Trace);
    for (const PngRequest& png : options.Pngs) paths.push_back(png.Path);
    const auto same = FirstSameFile(paths);
    if (!same) return std::nullopt;
    const auto [first, second] = *same;
    const std::string shown = QuotedPath(paths[second]);
    const bool secondIsTrace = second == 1 && options.Trace;
    if (first == 0) return (secondIsTrace ? "--trace" : "--png") + std::string(" names the script ") + shown;
    if (first == 1 && options.Trace) return "--trace and --png both name " + shown;
    return "two --png name " + shown;
}

}  // namespace

std::variant<ReplayOptions, std::string> ParseOptions(std::span<const std::string_view> args) {
    RawOptions raw;
    if (auto problem = ReadWords(args, raw)) return std::move(*problem);
    ReplayOptions options;
    if (raw.Help || raw.Version) {
        options.Help = raw.Help;
        options.Version = !raw.Help;
        return options;
    }
    if (!raw.Unknown.empty()) return "unknown option " + Quoted(raw.Unknown.front());
    if (raw.Scripts.empty()) return std::string("no script given");
    if (raw.Scripts.size() > 1) return std::string("more than one script given");
    options.Script = raw.Scripts.front();

    if (raw.Traces.size() > 1) return OnlyOnce("--trace");
    if (!raw.Traces.empty()) {
        if (raw.Traces.front().empty()) return std::string("--trace needs a file name");
        options.Trace = raw.Traces.front();
    }
    for (const std::string_view value : raw.Pngs) {
        const std::size_t colon = value.find(':');
        const auto when = ParseMilliseconds(value.substr(0, colon));
        if (colon == std::string_view::npos || !when || colon + 1 == value.size())
            return "--png wants MS:FILE, not " + Quoted(value);
        options.Pngs.push_back({*when, std::string(value.substr(colon + 1))});
    }
    if (raw.Untils.size() > 1) return OnlyOnce("--until");
    if (!raw.Untils.empty()) {
        const auto when = ParseMilliseconds(raw.Untils.front());
        if (!when) return "--until wants a time in milliseconds, not " + Quoted(raw.Untils.front());
        options.Until = *when;
    }
    if (raw.Scales.size() > 1) return OnlyOnce("--scale");
    if (!raw.Scales.empty()) {
        const std::string_view value = raw.Scales.front();
        if (value.size() != 1 || value[0] < '1' || value[0] > '0' + MaxScale)
            return "--scale wants 1 to " + std::to_string(MaxScale) + ", not " + Quoted(value);
        options.Scale = value[0] - '0';
    }
    if (auto problem = SharedFile(options)) return std::move(*problem);
    return options;
}

}  // namespace qv::replay
