#pragma once
// What Xlib does with an error from the X server, for the errors that are no
// fault of the program's.

namespace qv {

// Two races in SDL's X11 code end an otherwise sound run through Xlib's
// default handler, which exits with code 1:
//  - SDL wakes its own wait for events by sending an event to the window over
//    a second connection; when a key press ends the program at once, the
//    server can reach that event only after the window is gone.
//  - While the window manager resizes the window, a shared-memory put of the
//    window surface can reach the server with the surface's old size; the
//    resize redraws the whole picture right after, so nothing stays unseen.
// Those two are ignored; every other error is handled as before.
void IgnoreSdlRaces();

}  // namespace qv
