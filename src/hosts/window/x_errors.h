// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What Xlib does with an error from the X server or a lost connection to it:
// nothing ends the program from inside Xlib; the window host reads what
// happened and ends the game through its restore procedure.

#include <SDL.h>

#include <string>

namespace qv {

// Two races in SDL's X11 code give errors that are no fault of the program's,
// and are ignored:
//  - SDL wakes its own wait for events by sending an event to the window over
//    a second connection; when a key press ends the program at once, the
//    server can reach that event only after the window is gone.
//  - While the window manager resizes the window, a shared-memory put of the
//    window surface can reach the server with the surface's old size; the
//    resize redraws the whole picture right after, so nothing stays unseen.
// Any other error (another program destroying the window, say) means the
// window is lost; Xlib's own handler would print it in several lines and exit
// with code 1, skipping the game's restore.
void HandleXErrors();
// A broken connection to the window's X server (the server ended) means the
// window is lost, rather than Xlib's exit: needs the window's display.
void HandleLostXServer(SDL_Window* window);
// Why the window is lost, in a few words, or empty while it is not.
const std::string& WindowLostReason();
// The connection to the X server broke: SDL's closing of the window would
// wait for the server's answer for ever, and is left out.
bool XServerLost();
// The window is about to be closed for the program to end with `code`.
// Should the connection break while SDL closes it, SDL would wait for ever
// for an answer a dead connection never brings, spinning on a core: the
// program then ends there and then with `code`, all else being done.
void EndWithIfXServerBreaks(int code);

}  // namespace qv
