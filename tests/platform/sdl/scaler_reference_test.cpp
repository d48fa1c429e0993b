// SPDX-License-Identifier: MIT
// The picture the window draws on the CPU against the one the window used to draw through
// SDL's renderer: the page copied whole-number times over into a render target, without
// smoothing, and that copied smoothed into the letterboxed rectangle. Both are made here at
// the sizes a window takes (every scale, both aspects, full screen, odd shapes from resizing)
// and compared pixel for pixel. Needs a display with a renderer that draws into textures; the
// test skips without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/geometry.h"
#include "platform/sdl/scaler.h"

namespace torvel::platform::sdl {
namespace {

std::uint32_t argb(std::uint8_t colour) {
  const Rgb c = kPalette[colour];
  return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u);
    most = std::max(most, d < 0 ? -d : d);
  }
  return most;
}

// A page with every kind of edge: single pixels, one-pixel lines each way, text-like
// checks, and large plain areas.
Page referencePage() {
  Page page;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      std::uint8_t colour = 0;
      if (x < 160) {
        colour = static_cast<std::uint8_t>((x + 3 * y) % 16);  // every pixel unlike its neighbours
      } else if (x < 320) {
        colour = (x % 7 == 0 || y % 5 == 0) ? 15 : 1;  // thin lines on a plain ground
      } else if (x < 480) {
        colour = static_cast<std::uint8_t>(((x / 8 + y / 14) % 2) * 14);  // large checks
      } else {
        colour = static_cast<std::uint8_t>(y * 16 / kPageHeight);  // bands
      }
      page.row(y)[static_cast<std::size_t>(x)] = colour;
    }
  }
  return page;
}

class ScalerReference : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
      GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("scaler reference", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr || SDL_RenderTargetSupported(renderer_) != SDL_TRUE) {
      GTEST_SKIP() << "no renderer that draws into textures";
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    name_ = info.name;
  }
  void TearDown() override {
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // The picture of `page` in an output of `size`, drawn as the renderer drew it.
  std::vector<std::uint32_t> rendered(const Page& page, Size size, Aspect aspect) {
    std::vector<std::uint32_t> out;
    SDL_Texture* pageTexture = SDL_CreateTexture(
        renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kPageWidth, kPageHeight);
    const Rect to = letterbox(size, aspect);
    const Size factor{prescaleFactor(to.w, kPageWidth, 0), prescaleFactor(to.h, kPageHeight, 0)};
    SDL_Texture* scaled =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          kPageWidth * factor.w, kPageHeight * factor.h);
    SDL_Texture* output = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, size.w, size.h);
    if (pageTexture != nullptr && scaled != nullptr && output != nullptr) {
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPageWidth) * kPageHeight);
      for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
          pixels[static_cast<std::size_t>(y * kPageWidth + x)] = argb(page.at(x, y));
      SDL_UpdateTexture(pageTexture, nullptr, pixels.data(), kPageWidth * 4);
      SDL_SetRenderTarget(renderer_, scaled);
      SDL_SetTextureScaleMode(pageTexture, SDL_ScaleModeNearest);
      SDL_RenderCopy(renderer_, pageTexture, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, output);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_SetTextureScaleMode(scaled, SDL_ScaleModeLinear);
      const SDL_Rect dest{to.x, to.y, to.w, to.h};
      SDL_RenderCopy(renderer_, scaled, nullptr, &dest);
      out.resize(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h));
      if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(),
                               size.w * 4) != 0) {
        out.clear();
      }
      SDL_SetRenderTarget(renderer_, nullptr);
    }
    for (SDL_Texture* t : {pageTexture, scaled, output})
      if (t != nullptr) SDL_DestroyTexture(t);
    return out;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::string name_;
};

// The renderer rounds its blending weights in steps of its own: a blended pixel may differ by
// a level of a channel (of 255), and at the odd sizes of a resized window, where a pixel can
// blend along both sides with weights near 0 or 1, by two.
struct Shape {
  Size size;
  Aspect aspect;
  int tolerance;
};

TEST_F(ScalerReference, TheCpuPictureIsTheRenderersPictureAtEverySizeAndAspect) {
  const Shape shapes[] = {
      // --scale 1 to 4 at both aspects, and full screen at 1920 x 1200
      {{640, 480}, Aspect::fourThree, 1},
      {{1280, 960}, Aspect::fourThree, 1},
      {{1920, 1440}, Aspect::fourThree, 1},
      {{2560, 1920}, Aspect::fourThree, 1},
      {{640, 350}, Aspect::square, 0},
      {{1280, 700}, Aspect::square, 0},
      {{1920, 1050}, Aspect::square, 0},
      {{1920, 1200}, Aspect::fourThree, 1},
      {{1920, 1200}, Aspect::square, 1},
      // resized windows, wider or taller than the picture, and smaller than the page
      {{1000, 700}, Aspect::fourThree, 1},
      {{1439, 901}, Aspect::fourThree, 2},
      {{801, 1203}, Aspect::square, 2},
      {{500, 300}, Aspect::fourThree, 2},
      {{333, 250}, Aspect::square, 2},
  };
  const Page page = referencePage();
  Palette32 palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = argb(static_cast<std::uint8_t>(i));
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.size.w) + " x " + std::to_string(s.size.h) +
                 (s.aspect == Aspect::square ? " 1:1" : " 4:3") + " on " + name_);
    const auto reference = rendered(page, s.size, s.aspect);
    ASSERT_FALSE(reference.empty()) << SDL_GetError();
    const PageScaler scaler(s.size, s.aspect);
    std::vector<std::uint32_t> cpu(reference.size(), 0xFF000000u);
    scaler.render(page, palette, scaler.picture(), cpu.data(), static_cast<std::size_t>(s.size.w));
    int worst = 0, off = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < s.size.h; ++y) {
      for (int x = 0; x < s.size.w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(s.size.w) +
                              static_cast<std::size_t>(x);
        const int d = channelDifference(cpu[i], reference[i]);
        if (d == 0) continue;
        ++off;
        if (d > worst) {
          worst = d;
          firstX = x;
          firstY = y;
        }
      }
    }
    EXPECT_LE(worst, s.tolerance) << off << " pixels differ, the most at (" << firstX << ", "
                                  << firstY << ")";
  }
}

}  // namespace
}  // namespace torvel::platform::sdl
