// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/key_script/script_stream.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "hosts/key_script/script_file.h"
#include "hosts/key_script/shown_text.h"

namespace qv {
namespace {

// One pump reads no more than this, so that a stream that is all there (a
// whole recording on standard input) is read between frames, not at once.
constexpr std::size_t PumpBytes = std::size_t{1} << 20;

}  // namespace

void ScriptStream::Fail(std::string line) {
    if (!Fault) Fault = std::move(line);
}

void ScriptStream::Give(std::string_view text) {
    if (Eof || Fault) return;
    Bytes += text.size();
    if (Bytes > MaxScriptBytes)
        return Fail(ShownPath(Name) + ": cannot read the stream: it is larger than " +
                    std::to_string(MaxScriptBytes >> 20) + " MiB");
    if (const auto error = Script.Feed(text))
        Fail(ShownPath(Name) + ":" + std::to_string(error->Line) + ": " + error->Message);
}

void ScriptStream::GiveEnd() {
    if (Eof || Fault) return;
    Eof = true;
    if (const auto error = Script.Finish())
        Fail(ShownPath(Name) + ":" + std::to_string(error->Line) + ": " + error->Message);
}

void ScriptStream::Pump(std::uint32_t waitMs) {
    if (Eof || Fault || Fd < 0) return;
    // The descriptor is left blocking (it may be a terminal the shell shares):
    // it is read only when poll says something can be, once a poll.
    std::array<char, 65536> buffer{};
    std::size_t pumped = 0;
    int wait = static_cast<int>(waitMs);
    while (pumped < PumpBytes) {
        pollfd readable{Fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, wait);
        wait = 0;
        if (ready < 0 && errno == EINTR) return;  // a stop signal is the host's to look at
        if (ready < 0) return Fail(ShownPath(Name) + ": cannot read the stream: " + std::strerror(errno));
        if (ready == 0) return;
        const ssize_t got = ::read(Fd, buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (got < 0) return Fail(ShownPath(Name) + ": cannot read the stream: " + std::strerror(errno));
        if (got == 0) return GiveEnd();
        pumped += static_cast<std::size_t>(got);
        Give(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        if (Fault) return;
    }
}

}  // namespace qv
