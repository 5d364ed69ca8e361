// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A GLib main loop on a thread of its own, with its own main context: the
// WebSocket to the page's server and webrtcbin's answers are handled there,
// whatever the game's thread is doing. What it runs is posted to it.

#include <glib.h>

#include <functional>
#include <thread>

namespace qv::webrtc {

class GlibThread {
public:
    GlibThread();
    // Runs what was posted before, then stops the loop and waits for it.
    ~GlibThread();
    GlibThread(const GlibThread&) = delete;
    GlibThread& operator=(const GlibThread&) = delete;

    // The context the thread's sources belong to (its thread default).
    GMainContext* Context() const { return Loop.Context; }
    // Runs `work` on the thread, soon.
    void Post(std::function<void()> work) const;
    // Runs `work` on the thread and waits until it has.
    void Run(const std::function<void()>& work) const;

private:
    struct Parts {
        GMainContext* Context = nullptr;
        GMainLoop* Loop = nullptr;
    };
    Parts Loop;
    std::thread Runner;
};

}  // namespace qv::webrtc
