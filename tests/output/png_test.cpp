// SPDX-License-Identifier: MIT
// PNG pictures of pages: the exact file format, the round trip, and failures that leave
// nothing behind.

#include "output/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/temporary_folder.h"

namespace torvel::platform {
namespace {

namespace fs = std::filesystem;

// What libpng's own reader finds in a file, without any conversion.
struct RawPng {
  // Zero until readRaw fills them from the header, so a read that fails early cannot pass the size
  // and depth checks.
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, paletteSize = 0;
  // PNG allows at most 256 palette entries, so the copy loop in readRaw stays within this array.
  png_color palette[256];
  std::vector<png_byte> pixels;  // sized by the caller: 640 * 350 bytes
};

// Reads with libpng's full interface; no object with a destructor lives across the setjmp.
bool readRaw(const char* path, RawPng* out) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  // With null handlers libpng uses its own error handling, which prints the message and jumps to
  // the setjmp point below.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_bytep rows[kPageHeight];
  // The rows point into the caller's vector, so it must already hold 640 * 350 bytes; row 349, for
  // example, starts at byte 223360.
  for (int y = 0; y < kPageHeight; ++y) rows[y] = out->pixels.data() + y * kPageWidth;
  // Returns 0 when first called. A libpng error in a later call comes back here with a nonzero
  // value, and the reader and the file are released before reporting failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  int interlace = 0, compression = 0, filter = 0;
  png_get_IHDR(png, info, &out->width, &out->height, &out->bitDepth, &out->colourType, &interlace,
               &compression, &filter);
  // The palette belongs to libpng's info structure, so its entries are copied out before that is
  // destroyed. An image without a palette leaves the size at 0 and the loop copies nothing.
  png_colorp palette = nullptr;
  png_get_PLTE(png, info, &palette, &out->paletteSize);
  for (int i = 0; i < out->paletteSize; ++i) out->palette[i] = palette[i];
  // For another size or depth the pixels stay as the caller left them and the result is still
  // true; the caller's checks of width, height and depth show the difference.
  if (out->width == kPageWidth && out->height == kPageHeight && out->bitDepth == 8) {
    png_read_image(png, rows);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

// Writes an RGB PNG through the simplified interface, as another program might.
void writeRgb(const std::string& path, int width, int height, const std::vector<png_byte>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The zero stride means rows packed without gaps, width * 3 bytes each. A failed ASSERT here
  // ends this helper but not the test that called it.
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), 0);
}

// Every colour in stripes, and a few single pixels, so that rows and columns both matter.
Page samplePage() {
  Page page;
  // Stripes are 40 pixels wide, so 640 pixels hold all 16 colours in one row, and the next row is
  // shifted by one colour.
  for (int y = 0; y < kPageHeight; ++y) {
    auto row = page.row(y);
    for (int x = 0; x < kPageWidth; ++x)
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x / 40 + y) % 16);
  }
  // The two corners would be 0 and 12 by the formula, (15 + 349) % 16 for the last, so mixed-up or
  // shifted rows show here.
  page.row(0)[0] = 15;
  page.row(349)[639] = 9;
  return page;
}

using PngTest = testing::TemporaryFolderTest;

TEST_F(PngTest, WritesAn8BitIndexedImageWithTheSixteenColours) {
  const Page page = samplePage();
  ASSERT_EQ(writePagePng(page, file("page.png")), std::nullopt);
  RawPng raw;
  raw.pixels.resize(static_cast<std::size_t>(kPageWidth) * kPageHeight);
  ASSERT_TRUE(readRaw(file("page.png").c_str(), &raw));
  EXPECT_EQ(raw.width, 640U);
  EXPECT_EQ(raw.height, 350U);
  EXPECT_EQ(raw.bitDepth, 8);
  EXPECT_EQ(raw.colourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(raw.paletteSize, 16);
  // The order counts as well as the colours, because the pixel bytes compared below are indices
  // into this palette.
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const Rgb entry{raw.palette[i].red, raw.palette[i].green, raw.palette[i].blue};
    EXPECT_EQ(entry, kPalette[static_cast<std::size_t>(i)]);
  }
  // The length comes from raw.pixels: 224000 bytes, one per pixel, row after row.
  EXPECT_TRUE(std::equal(raw.pixels.begin(), raw.pixels.end(), page.data()));
  EXPECT_EQ(names(), std::set<std::string>{"page.png"});  // no temporary left over
}

TEST_F(PngTest, PageReadsBackExactly) {
  const Page page = samplePage();
  ASSERT_EQ(writePagePng(page, file("page.png")), std::nullopt);
  Page other;
  // A plain page of colour 3 differs from the sample, so reading back the first picture would fail
  // the comparison.
  other.fill(3);
  ASSERT_EQ(writePagePng(other, file("page.png")), std::nullopt);  // replaces the old file
  std::string error;
  const auto back = readPagePng(file("page.png"), &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(*back, other);
}

// These files carry three bytes a pixel and no palette, so the reader has to find the index of
// each colour by its value.
TEST_F(PngTest, RgbPicturesReadBackWhenEveryPixelIsAPaletteColour) {
  std::vector<png_byte> rgb;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const Rgb& c = kPalette[static_cast<std::size_t>((x + y) % 16)];
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  writeRgb(file("rgb.png"), kPageWidth, kPageHeight, rgb);
  std::string error;
  const auto page = readPagePng(file("rgb.png"), &error);
  ASSERT_TRUE(page.has_value()) << error;
  EXPECT_EQ(page->at(0, 0), 0);
  EXPECT_EQ(page->at(5, 3), 8);
  EXPECT_EQ(page->at(639, 349), (639 + 349) % 16);

  // Byte 19261 is the green part of the pixel at x 20, y 10. It is the one byte changed, so the
  // message must name that pixel, x first.
  rgb[3 * (10 * kPageWidth + 20) + 1] = 171;  // one step off green
  writeRgb(file("off.png"), kPageWidth, kPageHeight, rgb);
  EXPECT_FALSE(readPagePng(file("off.png"), &error).has_value());
  EXPECT_NE(error.find("(20, 10)"), std::string::npos) << error;
}

TEST_F(PngTest, ReadingRejectsOtherSizesAndNonPictures) {
  writeRgb(file("small.png"), 320, 200, std::vector<png_byte>(320 * 200 * 3, 0));
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // loop reads it.
  std::ofstream(file("text.png")) << "not a picture\n";
  for (const std::string name : {"small.png", "text.png", "missing.png"}) {
    SCOPED_TRACE(name);
    // Fresh for each file, so a message left from the file before cannot satisfy the search for
    // this name.
    std::string error;
    EXPECT_FALSE(readPagePng(file(name), &error).has_value());
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

TEST_F(PngTest, FailedWritesGiveAMessageAndLeaveNothingBehind) {
  std::ofstream(file("plain")) << "x";
  fs::create_directory(dir / "taken");
  const std::string paths[] = {
      file("no-such-dir/page.png"),
      file("plain/page.png"),  // a file where a directory should be
      file("taken"),           // the name of a directory
  };
  // Taken after the plain file and the directory are made, so any name added or lost by a failed
  // write shows as a difference.
  const auto before = names();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const auto message = writePagePng(samplePage(), path);
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(path), std::string::npos) << *message;
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
  }
}

TEST_F(PngTest, CheckOutputTellsWhetherAFileCanBeCreated) {
  // Turns checkOutput's result, a problem text or a target, into an optional problem. The target
  // is destroyed on return, so the folder is looked at after its cleanup.
  const auto checkWritable = [](const std::string& path) -> std::optional<std::string> {
    auto checked = checkOutput(path);
    if (auto* problem = std::get_if<std::string>(&checked)) return *problem;
    return std::nullopt;
  };
  EXPECT_EQ(checkWritable(file("page.png")), std::nullopt);
  EXPECT_TRUE(names().empty());  // the check creates nothing that stays
  std::ofstream(file("plain")) << "x";
  fs::create_directory(dir / "taken");
  EXPECT_EQ(checkWritable(file("plain")), std::nullopt);  // an existing file may be replaced
  // The last path is empty and must be refused like the others.
  for (const std::string& path :
       {file("no-such-dir/page.png"), file("plain/page.png"), file("taken"), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(checkWritable(path).has_value());
  }
  EXPECT_EQ(names(), (std::set<std::string>{"plain", "taken"}));
}

}  // namespace
}  // namespace torvel::platform
