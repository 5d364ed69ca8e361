#pragma once
// What Xlib does with an error from the X server, for the errors that are no
// fault of the program's.

namespace qv {

// SDL wakes its own wait for events by sending an event to the window over a
// second connection to the server. When a key press ends the program at once,
// the server can reach that event only after the window is gone, and Xlib's
// default handler would then end a normal exit with code 1 when SDL closes
// the connection. Such a late wakeup is ignored; every other error is
// handled as before.
void IgnoreLateWakeups();

}  // namespace qv
