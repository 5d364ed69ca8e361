// SPDX-License-Identifier: GPL-2.0-or-later
// The replay tool's inputs: a key script and a command line, both from
// anyone. The input is the script up to its first NUL byte, then the
// command-line words, each ended by a NUL. Whatever they hold, parsing ends
// with a result or a message; a message is one bounded line without control
// bytes, and what is accepted keeps the rules the tool relies on.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "hosts/key_script/key_script.h"
#include "tools/replay/replay_options.h"

namespace {

using qv::fuzz::Require;

bool Printable(std::string_view message) {
    for (const char c : message)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

void CheckScript(std::string_view text) {
    const auto parsed = qv::ParseKeyScript(text);
    if (const auto* error = std::get_if<qv::ScriptError>(&parsed)) {
        std::size_t lines = 1;
        for (const char c : text) lines += c == '\n';
        Require(error->Line >= 1 && error->Line <= lines, "the error names a line the script does not have");
        // A quoted word is at most 40 bytes, each escaped in at most four.
        Require(!error->Message.empty() && error->Message.size() < 300, "the script error is empty or long");
        Require(Printable(error->Message), "the script error holds a control byte");
        return;
    }
    const auto& events = std::get<qv::KeyScript>(parsed).Events;
    for (std::size_t i = 0; i < events.size(); ++i) {
        Require(events[i].When >= 0 && events[i].When <= qv::LatestTime, "an event outside the time range");
        Require(i == 0 || events[i - 1].When <= events[i].When, "events out of time order");
    }
}

void CheckOptions(std::string_view words) {
    std::vector<std::string_view> args;
    while (!words.empty()) {
        const std::size_t end = words.find('\0');
        args.push_back(words.substr(0, end));
        words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
    }
    const auto parsed = qv::replay::ParseOptions(args);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        // A quoted path is at most 200 bytes, each escaped in at most four.
        Require(!problem->empty() && problem->size() < 1000, "the command-line problem is empty or long");
        Require(Printable(*problem), "the command-line problem holds a control byte");
        return;
    }
    const auto& options = std::get<qv::replay::ReplayOptions>(parsed);
    if (options.Help) return;
    Require(!options.Script.empty() || !args.empty(), "a script from no words");
    Require(options.Scale >= 1 && options.Scale <= qv::replay::MaxScale, "a scale out of range");
    for (const auto& png : options.Pngs) {
        Require(!png.Path.empty(), "a PNG without a path");
        Require(png.When >= 0 && png.When <= qv::LatestTime, "a PNG moment outside the time range");
    }
    Require(!options.Until || *options.Until <= qv::LatestTime, "--until outside the time range");
    Require(!options.Trace || !options.Trace->empty(), "an empty trace path");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    CheckScript(input.substr(0, nul));
    if (nul != std::string_view::npos) CheckOptions(input.substr(nul + 1));
    return 0;
}
