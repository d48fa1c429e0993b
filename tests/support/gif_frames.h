// SPDX-License-Identifier: MIT
// Reads an animated GIF back with giflib: every frame as the viewer shows it (each image laid
// over the frames before it), with its delay.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvel::testing {

struct GifFrames {
  int width = 0, height = 0;
  bool loops = false;
  std::vector<std::vector<std::uint8_t>> frames;  // colour indices, row by row
  std::vector<int> delays;                        // hundredths of a second
  std::vector<GifColorType> palette;
};

// The length of the GIF at the start of `bytes`, up to and with its trailer; 0 when it has
// none. Anything after that length is not part of the picture.
inline std::size_t gifLength(const std::string& bytes) {
  const auto at = [&](std::size_t i) -> std::size_t {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
  };
  const auto colourTable = [](std::size_t flags) -> std::size_t {
    return (flags & 0x80) != 0 ? std::size_t{3} << ((flags & 7) + 1) : 0;
  };
  const auto skipSubBlocks = [&](std::size_t i) {
    while (i < bytes.size() && at(i) != 0) i += 1 + at(i);
    return i + 1;
  };
  std::size_t i = 13 + colourTable(at(10));
  while (i < bytes.size()) {
    if (at(i) == 0x3B) return i + 1;
    if (at(i) == 0x21) {
      i = skipSubBlocks(i + 2);
    } else if (at(i) == 0x2C) {
      i = skipSubBlocks(i + 10 + colourTable(at(i + 9)) + 1);
    } else {
      return 0;
    }
  }
  return 0;
}

inline std::optional<GifFrames> readGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return std::nullopt;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return std::nullopt;
  }
  GifFrames out;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  if (gif->SColorMap != nullptr) {
    out.palette.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
  }
  // The looping extension stands before the first image, which giflib's reader files it under.
  const auto findLoop = [&](const ExtensionBlock* blocks, int count) {
    for (int e = 0; e + 1 < count; ++e) {
      const ExtensionBlock& block = blocks[e];
      const ExtensionBlock& next = blocks[e + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
          next.ByteCount == 3 && next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0) {
        out.loops = true;  // loop count 0: for ever
      }
    }
  };
  findLoop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  if (gif->ImageCount > 0) {
    findLoop(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
  }
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(out.width) * out.height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        canvas[static_cast<std::size_t>(d.Top + y) * out.width + d.Left + x] =
            image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
      }
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    out.frames.push_back(canvas);
    out.delays.push_back(control.DelayTime);
  }
  DGifCloseFile(gif, &error);
  return out;
}

}  // namespace torvel::testing
