// quindravolex-replay: runs the game on the scripted machine from a key
// script and reports what was shown.
//
// Exit status: the program's own exit code (0, or 203 without memory), 124
// when the run was stopped by its time limit, 2 for a bad command line or
// script (nothing is run), 3 when an output file could not be written.

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "hosts/scripted/key_script.h"
#include "tools/replay/replay_options.h"
#include "tools/replay/replay_run.h"

namespace {

constexpr int ExitBadInput = 2;
constexpr int ExitOutputFailed = 3;

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

int Replay(const std::vector<std::string_view>& args) {
    using namespace qv;
    using namespace qv::replay;
    auto parsedOptions = ParseOptions(args);
    if (const auto* problem = std::get_if<std::string>(&parsedOptions)) {
        std::cerr << "quindravolex-replay: " << *problem << '\n' << Usage << '\n';
        return ExitBadInput;
    }
    const ReplayOptions& options = std::get<ReplayOptions>(parsedOptions);

    const auto text = ReadFile(options.Script);
    if (!text) {
        std::cerr << options.Script << ": cannot read the script\n";
        return ExitBadInput;
    }
    const auto parsedScript = ParseKeyScript(*text);
    if (const auto* error = std::get_if<ScriptError>(&parsedScript)) {
        std::cerr << options.Script << ':' << error->Line << ": " << error->Message << '\n';
        return ExitBadInput;
    }

    std::ofstream traceFile;
    if (options.Trace) {
        traceFile.open(*options.Trace, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            std::cerr << *options.Trace << ": cannot open the trace for writing\n";
            return ExitOutputFailed;
        }
    }
    const ReplayResult result =
        RunReplay(std::get<KeyScript>(parsedScript), options, options.Trace ? &traceFile : nullptr);
    for (const std::string& problem : result.Problems) std::cerr << problem << '\n';
    return result.Problems.empty() ? result.ExitCode : ExitOutputFailed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return Replay(args);
}
