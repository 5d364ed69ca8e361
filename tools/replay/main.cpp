// SPDX-License-Identifier: GPL-2.0-or-later
// quindravolex-replay: runs the game on the scripted machine from a key
// script and reports what was shown.
//
// Exit status: the program's own exit code (0, or 203 without memory), 124
// when the run was stopped by its time limit, 2 for a bad command line or
// script (nothing is run), 3 when an output file could not be written.

#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hosts/key_script/key_script.h"
#include "hosts/key_script/script_file.h"
#include "hosts/key_script/shown_text.h"
#include "hosts/scripted/scripted_host.h"
#include "tools/replay/output_file.h"
#include "tools/replay/replay_options.h"
#include "tools/replay/replay_run.h"

namespace {

// Every message starts with the tool's name, as a shell pipeline's messages must.
constexpr const char* Program = "quindravolex-replay: ";
constexpr int ExitBadInput = 2;
constexpr int ExitOutputFailed = 3;

int Replay(const std::vector<std::string_view>& args) {
    using namespace qv;
    using namespace qv::replay;
    auto parsedOptions = ParseOptions(args);
    if (const auto* problem = std::get_if<std::string>(&parsedOptions)) {
        std::cerr << Program << *problem << '\n' << Usage << '\n';
        return ExitBadInput;
    }
    const ReplayOptions& options = std::get<ReplayOptions>(parsedOptions);
    if (options.Help || options.Version) {
        if (options.Help)
            std::cout << Usage << "\n\n" << OptionsHelp << '\n';
        else
            std::cout << "quindravolex-replay " QV_VERSION "\n";
        return std::cout.flush() ? 0 : ExitOutputFailed;
    }

    auto text = ReadScriptFile(options.Script);
    if (const auto* problem = std::get_if<std::string>(&text)) {
        std::cerr << Program << ShownPath(options.Script) << ": cannot read the script: " << *problem << '\n';
        return ExitBadInput;
    }
    auto parsedScript = ParseKeyScript(std::get<ScriptText>(text).Text);
    if (const auto* error = std::get_if<ScriptError>(&parsedScript)) {
        std::cerr << Program << ShownPath(options.Script) << ':' << error->Line << ": " << error->Message << '\n';
        return ExitBadInput;
    }
    text = ScriptText{};  // the events are all that is needed from here

    std::string error;
    std::optional<OutputFile> traceFile = options.Trace ? OutputFile::Open(*options.Trace, error) : std::nullopt;
    if (options.Trace) {
        if (!traceFile) {
            std::cerr << Program << ShownPath(*options.Trace) << ": cannot open the trace for writing: " << error
                      << '\n';
            return ExitOutputFailed;
        }
    }
    KeyScript& script = std::get<KeyScript>(parsedScript);
    const bool cutShort = !script.End;
    const ReplayResult result = RunReplay(std::move(script), options, traceFile ? &*traceFile : nullptr);
    // A run stopped by the default limit is worth a word: most often the
    // script is a recording cut short, which stops the game at its last event.
    if (result.ExitCode == ExitTimeLimit && !options.Until)
        std::cerr << Program << ShownPath(options.Script) << ": the game still ran 10 minutes after the script's last "
                  << "event and was stopped there"
                  << (cutShort ? " (the script has no end line: a recording cut short)" : "") << '\n';
    for (const std::string& problem : result.Problems) std::cerr << Program << problem << '\n';
    return result.Problems.empty() ? result.ExitCode : ExitOutputFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // An output past `ulimit -f` is a failed write to report, not the end of
    // the tool: its temporary file is removed and the path left as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return Replay(args);
}
