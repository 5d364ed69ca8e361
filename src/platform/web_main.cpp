// QUINDRAVOLEX on a web page.

#include <chrono>
#include <ctime>

#include "flow/program.h"
#include "platform/web_host.h"

namespace {

qv::TimeOfDay LocalTimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(local.tm_sec), static_cast<std::uint8_t>(ms / 10)};
}

// The page shows these as the body's data-stage, for the browser test.
const char* StageName(qv::Stage stage) {
    switch (stage) {
        case qv::Stage::Starting: return "starting";
        case qv::Stage::Title: return "title";
        case qv::Stage::Preparing: return "preparing";
        case qv::Stage::Playing: return "playing";
        case qv::Stage::Result: return "result";
        case qv::Stage::SecondKey: return "second-key";
        case qv::Stage::Restoring: return "restoring";
        case qv::Stage::Ended: return "ended";
    }
    return "unknown";
}

}  // namespace

int main() {
    qv::WebHost host;
    qv::MachineSettings settings;
    settings.StartTime = LocalTimeOfDay();
    qv::Machine pc(host, settings);
    qv::Game game(pc);
    host.OnShow = [&] { host.Announce(StageName(game.Progress)); };
    const int code = qv::RunGame(game);
    host.Announce(StageName(qv::Stage::Ended));
    host.Ended(code);
    return code;
}
