// SPDX-License-Identifier: MIT
// Makes TORVEL's application icons from a picture of its own screen.
//
//   torvel_icongen PAGE.png OUTDIR SIZE...
//
// PAGE.png is a capture of a page during a partial eclipse. The icon is the square of sky
// around the orbit view's centre of mass, as a person sees it: the page's pixels are taller
// than wide (the display showed 640 x 350 at 4:3), so the square takes fewer rows than
// columns. Each size is an area average of that square, written as OUTDIR/SIZE.png in RGBA,
// with the black sky left transparent so the two stars stand on any background.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The centre of mass of the orbit view, in page pixels, and the square's width in columns.
constexpr double kCentreX = 441;
constexpr double kCentreY = 82.5;
constexpr double kWidth = 150;
// One page pixel is this much taller than wide on the display.
constexpr double kPixelAspect = (640.0 / 350.0) / (4.0 / 3.0);

// Sums of the samples that fall on a star, and their count.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// n / d rounded to the nearest whole number, for n >= 0 and d > 0.
png_byte roundedRatio(int n, int d) {
  return static_cast<png_byte>((2 * n + d) / (2 * d));
}

int fail(const std::string& message) {
  std::fprintf(stderr, "torvel_icongen: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: torvel_icongen PAGE.png OUTDIR SIZE...");
  png_image page{};
  page.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&page, argv[1])) return fail(page.message);
  page.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(page));
  if (!png_image_finish_read(&page, nullptr, rgb.data(), 0, nullptr)) return fail(page.message);
  const int pageW = static_cast<int>(page.width), pageH = static_cast<int>(page.height);

  const double height = kWidth / kPixelAspect;
  const double left = kCentreX - kWidth / 2, top = kCentreY - height / 2;
  for (int arg = 3; arg < argc; ++arg) {
    const int size = std::atoi(argv[arg]);
    if (size < 1 || size > 1024) return fail(std::string("bad size ") + argv[arg]);
    std::vector<png_byte> out(static_cast<std::size_t>(size) * size * 4);
    for (int oy = 0; oy < size; ++oy) {
      for (int ox = 0; ox < size; ++ox) {
        // The icon pixel covers this rectangle of the page; sample it finely and average.
        constexpr int kSamples = 8;
        Rgba sum;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            const double px = left + (ox + (sx + 0.5) / kSamples) * kWidth / size;
            const double py = top + (oy + (sy + 0.5) / kSamples) * height / size;
            const int x = static_cast<int>(px), y = static_cast<int>(py);
            if (x < 0 || y < 0 || x >= pageW || y >= pageH) continue;
            const png_byte* p = &rgb[(static_cast<std::size_t>(y) * pageW + x) * 3];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;  // the sky
            sum.r += p[0];
            sum.g += p[1];
            sum.b += p[2];
            sum.a += 1;
          }
        }
        png_byte* o = &out[(static_cast<std::size_t>(oy) * size + ox) * 4];
        if (sum.a > 0) {
          o[0] = roundedRatio(sum.r, sum.a);
          o[1] = roundedRatio(sum.g, sum.a);
          o[2] = roundedRatio(sum.b, sum.a);
          o[3] = roundedRatio(255 * sum.a, kSamples * kSamples);
        }
      }
    }
    png_image icon{};
    icon.version = PNG_IMAGE_VERSION;
    icon.width = static_cast<png_uint_32>(size);
    icon.height = static_cast<png_uint_32>(size);
    icon.format = PNG_FORMAT_RGBA;
    const std::string path = std::string(argv[2]) + "/" + argv[arg] + ".png";
    if (!png_image_write_to_file(&icon, path.c_str(), 0, out.data(), 0, nullptr)) {
      return fail(path + ": " + icon.message);
    }
  }
  png_image_free(&page);
  return 0;
}
