// SPDX-License-Identifier: MIT
#include "app/x11_window.h"

#ifdef TORVEL_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>
#endif

namespace torvel::testing {
#ifdef TORVEL_TEST_X11
namespace {

// X reports a request on a window that is gone through an error handler, not a result.
bool g_failed = false;
// Xlib's default handler ends the process, so this one only records the error. It gets no context
// argument, which is why the flag is a global. Xlib ignores the returned value.
int noteError(Display*, XErrorEvent*) {
  g_failed = true;
  return 0;
}

// One connection to the display named by DISPLAY, with X errors noted rather than fatal;
// closed at the end of the scope.
class Connection {
 public:
  Connection() : display_(XOpenDisplay(nullptr)) {
    // The flag is shared by the whole process, so an error noted during an earlier connection must
    // not count against this one.
    g_failed = false;
    previous_ = XSetErrorHandler(noteError);
  }
  ~Connection() {
    // The close comes before the old handler returns, because closing flushes queued requests and
    // their late errors must still reach noteError.
    if (display_ != nullptr) XCloseDisplay(display_);
    XSetErrorHandler(previous_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* get() const { return display_; }
  // Whether every request so far succeeded.
  bool ok() const {
    // Requests are buffered and errors arrive later, so the flag means something only after a
    // round trip to the server. The display must not be null here. Once an error is noted, the
    // answer stays false for the rest of the scope.
    XSync(display_, False);
    return !g_failed;
  }

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// The value of a colour channel, scaled to 0..255, from a pixel and the channel's mask.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
  // An empty mask would keep the loop below from ever finding a set bit and would leave a zero
  // divisor.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  // The mask's bits are taken to be contiguous. With mask 0xf800 and pixel 0x8000, shift is 11,
  // max is 31 and the channel is 16, giving 16 * 255 / 31 = 131.
  const unsigned long max = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255u / max);
}

}  // namespace

// Tries up to 100 times with 100 ms pauses, so a server that is still starting gets about ten
// seconds. The connection is static and never closed here, so once it is open later calls succeed
// at once.
bool holdDisplay(std::string* problem) {
  static Display* held = nullptr;
  for (int attempt = 0; held == nullptr && attempt < 100; ++attempt) {
    held = XOpenDisplay(nullptr);
    if (held == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (held == nullptr) *problem = "cannot open the display";
  return held != nullptr;
}

// Returns the pixels row by row from the top left, each as 0xRRGGBB whatever the depth of the
// window's visual.
std::optional<Screenshot> screenshotWindow(unsigned long window, std::string* problem) {
  Connection connection;
  Display* display = connection.get();
  if (display == nullptr) {
    *problem = "cannot open the display";
    return std::nullopt;
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || !connection.ok()) {
    *problem = "window " + std::to_string(window) + " is gone";
    return std::nullopt;
  }
  // XGetImage raises an error for a window that is unmapped or has an unmapped ancestor, so that
  // case gets its own message first.
  if (attributes.map_state != IsViewable) {
    *problem = "window " + std::to_string(window) + " is not on the screen";
    return std::nullopt;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  // The window can still vanish or change after its attributes were read, so the image needs its
  // own check.
  if (image == nullptr || !connection.ok()) {
    if (image != nullptr) XDestroyImage(image);
    *problem = "cannot read the pixels of window " + std::to_string(window);
    return std::nullopt;
  }
  Screenshot shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.pixels.reserve(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Channels of 255, 128 and 0 become 0xff8000.
      shot.pixels.push_back(channel(pixel, image->red_mask) << 16 |
                            channel(pixel, image->green_mask) << 8 |
                            channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return shot;
}

bool acceptsCloseRequest(unsigned long window, std::string* problem) {
  Connection connection;
  Display* display = connection.get();
  if (display == nullptr) {
    *problem = "cannot open the display";
    return false;
  }
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* protocols = nullptr;
  int count = 0;
  const bool read = XGetWMProtocols(display, window, &protocols, &count) != 0;
  // A window that has no WM_PROTOCOLS property also ends here, since XGetWMProtocols then returns
  // zero.
  if (!read || !connection.ok()) {
    *problem = "cannot read WM_PROTOCOLS of window " + std::to_string(window);
    return false;
  }
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || protocols[i] == deleteWindow;
  if (protocols != nullptr) XFree(protocols);
  if (!found) *problem = "WM_DELETE_WINDOW is not among the window's WM_PROTOCOLS";
  return found;
}

bool sendCloseRequest(unsigned long window, std::string* problem) {
  Connection connection;
  Display* display = connection.get();
  if (display == nullptr) {
    *problem = "cannot open the display";
    return false;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes Xlib read the data as longs, even where a long has 64 bits.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // True means the request went through, not that the window has closed.
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  if (!sent || !connection.ok()) {
    *problem = "cannot send WM_DELETE_WINDOW to window " + std::to_string(window);
    return false;
  }
  return true;
}

// The server closes the connection of the client that created the window, so all that client's
// windows are affected, not just this one.
bool killClient(unsigned long window, std::string* problem) {
  Connection connection;
  Display* display = connection.get();
  if (display == nullptr) {
    *problem = "cannot open the display";
    return false;
  }
  XKillClient(display, window);
  if (!connection.ok()) {
    *problem = "cannot end the connection of window " + std::to_string(window);
    return false;
  }
  return true;
}

// Looks only at direct children of the root, so a window that a window manager has put inside a
// frame is not found under its own name. A display that cannot be opened and a missing name both
// give nullopt.
std::optional<unsigned long> topWindowNamed(const std::string& name) {
  Connection connection;
  Display* display = connection.get();
  if (display == nullptr) return std::nullopt;
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return std::nullopt;
  }
  std::optional<unsigned long> found;
  // XQueryTree lists children from bottom to top, so among equal names the lowest in the stack
  // wins. A child that vanishes during the scan fails its name request and is skipped.
  for (unsigned i = 0; i < count && !found; ++i) {
    // The name as stored, whatever its encoding says (XFetchName takes Latin-1 names only).
    XTextProperty title{};
    if (XGetWMName(display, children[i], &title) != 0 && title.value != nullptr) {
      // The length comes from nitems, so the whole stored name must match, byte for byte.
      if (name == std::string(reinterpret_cast<const char*>(title.value), title.nitems)) {
        found = children[i];
      }
      XFree(title.value);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

#else  // a build without the window has no window to look at

bool holdDisplay(std::string* problem) {
  *problem = "built without Xlib";
  return false;
}

std::optional<Screenshot> screenshotWindow(unsigned long, std::string* problem) {
  *problem = "built without Xlib";
  return std::nullopt;
}

bool acceptsCloseRequest(unsigned long, std::string* problem) {
  *problem = "built without Xlib";
  return false;
}

bool sendCloseRequest(unsigned long, std::string* problem) {
  *problem = "built without Xlib";
  return false;
}

bool killClient(unsigned long, std::string* problem) {
  *problem = "built without Xlib";
  return false;
}

// There is no problem string here, so callers see the same result as for a name that was not
// found.
std::optional<unsigned long> topWindowNamed(const std::string&) {
  return std::nullopt;
}

#endif
}  // namespace torvel::testing
