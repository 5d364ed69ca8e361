// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A key script read while another program writes it (a live match through a
// pipe on standard input): what has come is read without ever waiting longer
// than asked, so that a window stays alive while the stream is late, and the
// stream is bounded as a script file is. A page hands its stream over in
// pieces instead, as its fetch reads them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/key_script/key_script.h"

namespace qv {

class ScriptStream {
public:
    // Reads descriptor `fd`, which stays open; `name` names it in messages.
    ScriptStream(int fd, std::string name) : Fd(fd), Name(std::move(name)) {}
    // A stream handed over with Give; `name` names it in messages.
    explicit ScriptStream(std::string name) : Name(std::move(name)) {}

    // Reads what has come, waiting up to `waitMs` for something to (a
    // stream handed over has nothing to read).
    void Pump(std::uint32_t waitMs);
    // More of a stream handed over, and its end.
    void Give(std::string_view text);
    void GiveEnd();

    KeyScriptReader& Reader() { return Script; }
    const KeyScriptReader& Reader() const { return Script; }
    // Everything the stream will say has been read: its writer closed it.
    bool Closed() const { return Eof; }
    // Why the stream cannot be played on, in one line: a bad line
    // ("NAME:LINE: what is wrong") or a failed read.
    const std::optional<std::string>& Problem() const { return Fault; }

private:
    void Fail(std::string line);

    int Fd = -1;
    std::string Name;
    KeyScriptReader Script;
    std::size_t Bytes = 0;
    bool Eof = false;
    std::optional<std::string> Fault;
};

}  // namespace qv
