// SPDX-License-Identifier: MIT
// PNG files of pages, through libpng.
//
// Writing uses libpng's full interface, because only it lets us fix the bit depth at 8 and the
// palette at exactly the 16 colours; its error path is a longjmp, so that code keeps no C++
// object with a destructor alive across the setjmp. Reading uses the simplified interface,
// which converts any PNG to RGB and reports errors without longjmp.

#include "output/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "output/output_file.h"
#include "output/picture.h"
#include "output/quoted.h"

namespace torvel::platform {
namespace {

constexpr std::size_t kMessageSize = 200;

struct WriteState {
  char message[kMessageSize];
};

void onPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, kMessageSize, "%s", message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The output layer keeps the first write failure itself and reports it at commit.
void onPngWrite(png_structp png, png_bytep data, png_size_t size) {
  static_cast<OutputFile*>(png_get_io_ptr(png))->write(data, size);
}

void onPngFlush(png_structp) {}

// libpng's part of the encoding; its errors jump back here. Kept apart from the preparation so
// that nothing the jump could leave stale lives beside the setjmp.
bool writeImage(png_structp png, png_infop info, OutputFile* file, PictureSize size,
                png_colorp palette, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, onPngWrite, onPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size.width),
               static_cast<png_uint_32>(size.height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, static_cast<int>(kPalette.size()));
  // Row filters do not help indexed images; leaving them out keeps captures fast.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Encodes page into file; on failure leaves libpng's reason in state->message.
bool encode(OutputFile& file, const Page& page, PictureAspect aspect, std::vector<png_byte>& pixels,
            WriteState* state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, onPngError, onPngWarning);
  if (png == nullptr) {
    std::snprintf(state->message, kMessageSize, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(state->message, kMessageSize, "out of memory");
    return false;
  }
  png_color palette[kPalette.size()];
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    palette[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  }
  const PictureSize size = pictureSize(aspect);
  std::vector<png_bytep> rows(static_cast<std::size_t>(size.height));
  if (aspect == PictureAspect::square) {
    for (int y = 0; y < kPageHeight; ++y) {
      // libpng only reads the rows it is given to write.
      rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(page.row(y).data());
    }
  } else {
    pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    for (int y = 0; y < size.height; ++y) {
      png_bytep row = pixels.data() + static_cast<std::size_t>(y) * size.width;
      pictureRow(page, aspect, y, 0, size.width, row);
      rows[static_cast<std::size_t>(y)] = row;
    }
  }
  return writeImage(png, info, &file, size, palette, rows.data());
}

}  // namespace

std::optional<std::string> writePagePng(const Page& page, OutputFile& file, PictureAspect aspect,
                                        bool replace) {
  WriteState state{};
  std::vector<png_byte> pixels;
  if (!encode(file, page, aspect, pixels, &state)) {
    file.abandon();
    return cannotWrite(file.path(), state.message);
  }
  return file.commit(replace);
}

std::optional<std::string> writePagePng(const Page& page, const std::string& path,
                                        PictureAspect aspect) {
  OutputFile file;
  if (auto problem = file.open(path)) return problem;
  return writePagePng(page, file, aspect);
}

std::optional<Page> readPagePng(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& message) -> std::optional<Page> {
    if (error != nullptr) *error = path + ": " + message;
    return std::nullopt;
  };
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return fail(image.message);
  if (image.width != kPageWidth || image.height != kPageHeight) {
    const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);
    png_image_free(&image);
    return fail("the picture is " + size + ", not 640 x 350");
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  const png_color black{0, 0, 0};  // what transparent pixels are laid on
  if (png_image_finish_read(&image, &black, rgb.data(), 0, nullptr) == 0) {
    return fail(image.message);
  }
  Page page;
  const png_byte* pixel = rgb.data();
  for (int y = 0; y < kPageHeight; ++y) {
    auto row = page.row(y);
    for (int x = 0; x < kPageWidth; ++x, pixel += 3) {
      const Rgb colour{pixel[0], pixel[1], pixel[2]};
      std::size_t n = 0;
      while (n < kPalette.size() && kPalette[n] != colour) ++n;
      if (n == kPalette.size()) {
        return fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
                    std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
                    std::to_string(colour.b) + ", which is none of the 16 colours");
      }
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(n);
    }
  }
  return page;
}

}  // namespace torvel::platform
