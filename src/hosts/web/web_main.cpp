// QUINDRAVOLEX on a web page.

#include "flow/program.h"
#include "hosts/shared/local_time.h"
#include "hosts/web/web_host.h"

namespace {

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
    settings.StartTime = qv::LocalTimeOfDay();
    qv::Machine pc(host, settings);
    qv::Game game(pc);
    host.OnShow = [&] { host.Announce(StageName(game.Progress)); };
    const int code = qv::RunGame(game);
    host.Announce(StageName(qv::Stage::Ended));
    host.Ended(code);
    return code;
}
