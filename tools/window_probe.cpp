// SPDX-License-Identifier: MIT
// Times the start of the window for scripts/measure-window.sh: from launching the program to
// its window on the screen, and to the window showing a given page pixel for pixel. The window
// is found by its _NET_WM_PID and its pixels are read from the X server every millisecond, so
// the times are accurate to about a millisecond (a screenshot program takes tens of them).
//
//   torvel_window_probe PAGE.png PROGRAM [ARGUMENT...]
//
// The window may have any size: its pixels are compared with the picture the window draws of
// the page at that size (reading a large window takes a few milliseconds). Prints
// "window SECONDS" and "shown SECONDS", then ends the program with SIGTERM. Exit status 1 when
// the page is not shown within 10 seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "output/png.h"
#include "platform/sdl/geometry.h"
#include "platform/sdl/scaler.h"

namespace {

using Clock = std::chrono::steady_clock;
using torvel::platform::kPageHeight;
using torvel::platform::kPageWidth;
using torvel::platform::sdl::Aspect;
using torvel::platform::sdl::Size;

int ignoreErrors(Display*, XErrorEvent*) {
  return 0;  // a window that is not yet on the screen cannot be read: try again
}

unsigned long pidOf(Display* display, Window window, Atom pidAtom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_CARDINAL && format == 32 && count == 1) {
      pid = *reinterpret_cast<unsigned long*>(data);
    }
    XFree(data);
  }
  return pid;
}

// The viewable window of the process among the root's children and grandchildren (a window
// manager puts a frame around it).
std::optional<Window> findWindow(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  std::vector<Window> level{DefaultRootWindow(display)};
  for (int depth = 0; depth < 2; ++depth) {
    std::vector<Window> next;
    for (Window parent : level) {
      Window root = 0, up = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) continue;
      for (unsigned i = 0; i < count; ++i) next.push_back(children[i]);
      if (children != nullptr) XFree(children);
    }
    for (Window w : next) {
      if (pidOf(display, w, pidAtom) != static_cast<unsigned long>(pid)) continue;
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, w, &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        return w;
      }
    }
    level = std::move(next);
  }
  return std::nullopt;
}

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether the window shows the page: every pixel of the window is the pixel the window's
// picture of the page has there, at the aspect of the window's shape (a window of the
// proportions of 640 x 350 shows square pixels, any other the 4:3 picture).
// `*readAt` is when the window's pixels had been read, before they are compared.
bool shows(Display* display, Window window, const torvel::platform::Page& page,
           Clock::time_point start, double* readAt) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  const Size size{attributes.width, attributes.height};
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(size.w),
                            static_cast<unsigned>(size.h), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  *readAt = since(start);
  auto shift = [](unsigned long mask) {
    int s = 0;
    while (mask != 0 && ((mask >> s) & 1u) == 0) ++s;
    return s;
  };
  const int r = shift(image->red_mask), g = shift(image->green_mask), b = shift(image->blue_mask);
  const unsigned long rgb = image->red_mask | image->green_mask | image->blue_mask;
  bool same = image->bits_per_pixel == 32 && r % 8 == 0 && g % 8 == 0 && b % 8 == 0;
  if (same) {
    // The picture as the window draws it, made once for each size.
    static Size made;
    static std::vector<std::uint32_t> expected;
    if (!(made == size)) {
      const auto aspect = std::int64_t{size.w} * kPageHeight == std::int64_t{size.h} * kPageWidth
                              ? Aspect::square
                              : Aspect::fourThree;
      torvel::platform::sdl::Palette32 palette{};
      for (std::size_t i = 0; i < palette.size(); ++i) {
        const auto c = torvel::platform::kPalette[i];
        palette[i] =
            (std::uint32_t{c.r} << r) | (std::uint32_t{c.g} << g) | (std::uint32_t{c.b} << b);
      }
      const torvel::platform::sdl::PageScaler scaler(size, aspect);
      expected.assign(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h), 0);
      scaler.render(page, palette, scaler.picture(), expected.data(),
                    static_cast<std::size_t>(size.w));
      made = size;
    }
    for (int y = 0; same && y < size.h; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
      const std::uint32_t* want = expected.data() + static_cast<std::size_t>(y) * size.w;
      for (int x = 0; same && x < size.w; ++x) same = (row[x] & rgb) == (want[x] & rgb);
    }
  }
  XDestroyImage(image);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: torvel_window_probe PAGE.png PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::string problem;
  const auto page = torvel::platform::readPagePng(argv[1], &problem);
  if (!page) {
    std::fprintf(stderr, "torvel_window_probe: %s\n", problem.c_str());
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "torvel_window_probe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignoreErrors);

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  const auto deadline = start + std::chrono::seconds(10);
  std::optional<Window> window;
  int status = 1;
  while (Clock::now() < deadline && waitpid(child, nullptr, WNOHANG) == 0) {
    if (!window) {
      window = findWindow(display, child);
      if (window) std::printf("window %.4f\n", since(start));
    }
    double readAt = 0;
    if (window && shows(display, *window, *page, start, &readAt)) {
      std::printf("shown %.4f\n", readAt);
      status = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  return status;
}
