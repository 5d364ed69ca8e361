#pragma once
// A match written down as it is played, as a key script the replay tool and
// --watch read: the start time first, then each key event as it enters the
// machine's timeline. Every line is flushed as it is written, so a match
// ended by a signal or a crash still leaves a script up to its last event.

#include <cstdio>
#include <memory>
#include <string>

#include "hosts/shared/key_timeline.h"
#include "platform/machine_types.h"

namespace qv {

class ScriptRecorder {
public:
    // A recorder writing to `path`, or null if the file cannot be made.
    static std::unique_ptr<ScriptRecorder> Open(const char* path);
    ~ScriptRecorder();
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    void Start(TimeOfDay start);
    void Write(const ScriptEvent& event);

private:
    explicit ScriptRecorder(std::FILE* file) : File(file) {}
    void Put(const std::string& line);
    std::FILE* File;
};

}  // namespace qv
