#include "hosts/window/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace qv {
namespace {

// Xlib keeps one handler for the whole process.
XErrorHandler Previous = nullptr;

int HandleError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return Previous != nullptr ? Previous(display, error) : 0;
}

}  // namespace

void IgnoreLateWakeups() {
    if (Previous == nullptr) Previous = XSetErrorHandler(&HandleError);
}

}  // namespace qv
