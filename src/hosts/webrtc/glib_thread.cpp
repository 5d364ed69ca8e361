// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/glib_thread.h"

#include <condition_variable>
#include <mutex>

namespace qv::webrtc {
namespace {

gboolean RunPosted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void FreePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

GlibThread::GlibThread() {
    Loop.Context = g_main_context_new();
    Loop.Loop = g_main_loop_new(Loop.Context, FALSE);
    Runner = std::thread([parts = Loop] {
        g_main_context_push_thread_default(parts.Context);
        g_main_loop_run(parts.Loop);
        // What is still attached (a socket's last callbacks) runs out.
        while (g_main_context_iteration(parts.Context, FALSE)) {
        }
        g_main_context_pop_thread_default(parts.Context);
    });
}

GlibThread::~GlibThread() {
    Post([loop = Loop.Loop] { g_main_loop_quit(loop); });
    Runner.join();
    g_main_loop_unref(Loop.Loop);
    g_main_context_unref(Loop.Context);
}

void GlibThread::Post(std::function<void()> work) const {
    g_main_context_invoke_full(Loop.Context, G_PRIORITY_DEFAULT, RunPosted, new std::function<void()>(std::move(work)),
                               FreePosted);
}

void GlibThread::Run(const std::function<void()>& work) const {
    if (g_main_context_is_owner(Loop.Context)) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
    Post([&] {
        work();
        const std::lock_guard lock(mutex);
        ran = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return ran; });
}

}  // namespace qv::webrtc
