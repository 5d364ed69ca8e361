// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "hosts/window/x11_window.h"

namespace qv {
namespace {

// The MIT-SHM extension's request number of a put; the extension's major
// number is given out by the server, and every extension's is 128 or more.
constexpr unsigned char ShmPutImage = 3;

// Xlib keeps one handler for the whole process; the first loss is the one told.
bool Installed = false;
std::string Lost;
bool Broken = false;
std::optional<int> ClosingCode;

int HandleError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    if (error->error_code == BadValue && error->request_code >= 128 && error->minor_code == ShmPutImage) return 0;
    if (Lost.empty()) {
        std::array<char, 80> text{};
        XGetErrorText(display, error->error_code, text.data(), static_cast<int>(text.size()));
        Lost = std::string("the X server refused a request on it (") + text.data() +
               "), as when another program destroys it";
    }
    return 0;
}

// Called by Xlib when a connection breaks, in place of its message...
int HandleIoError(Display* display) {
    Broken = true;
    if (Lost.empty()) Lost = std::string("the connection to the X server ") + DisplayString(display) + " broke";
    return 0;
}

// ...and then in place of its exit: the connection is dead from here on, and
// Xlib's calls on it return at once. A wait for an event in them never ends,
// though; while the game runs, none is under way, and the host ends the game
// through its restore at its next look.
void HandleLostConnection(Display*, void*) {
    if (!ClosingCode) return;
    std::fflush(nullptr);
    std::_Exit(*ClosingCode);
}

}  // namespace

void HandleXErrors() {
    if (!Installed) {
        XSetErrorHandler(&HandleError);
        XSetIOErrorHandler(&HandleIoError);
    }
    Installed = true;
}

void HandleLostXServer(SDL_Window* window) {
    const auto info = X11Window(window);
    if (info) XSetIOErrorExitHandler(info->info.x11.display, &HandleLostConnection, nullptr);
}

const std::string& WindowLostReason() { return Lost; }

bool XServerLost() { return Broken; }

void EndWithIfXServerBreaks(int code) { ClosingCode = code; }

}  // namespace qv
