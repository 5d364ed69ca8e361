#include "hosts/window/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace qv {
namespace {

// The MIT-SHM extension's request number of a put; the extension's major
// number is given out by the server, and every extension's is 128 or more.
constexpr unsigned char ShmPutImage = 3;

// Xlib keeps one handler for the whole process.
XErrorHandler Previous = nullptr;

int HandleError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    if (error->error_code == BadValue && error->request_code >= 128 && error->minor_code == ShmPutImage) return 0;
    return Previous != nullptr ? Previous(display, error) : 0;
}

}  // namespace

void IgnoreSdlRaces() {
    if (Previous == nullptr) Previous = XSetErrorHandler(&HandleError);
}

}  // namespace qv
