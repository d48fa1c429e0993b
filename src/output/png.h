// SPDX-License-Identifier: MIT
// Pictures of pages as PNG files: the headless backend's captures and the tests' comparisons.
//
// A page is written as an 8-bit indexed image whose 16 palette entries are the display's
// colours, so colour number n is palette index n and the file reads back exactly.
#pragma once

#include <optional>
#include <string>

#include "output/output_file.h"
#include "output/picture.h"
#include "platform/page.h"

namespace torvel::platform {

// Writes page as an 8-bit indexed PNG of 640 x 350 with the 16 palette colours, through the
// output layer (a file is replaced only when the picture is complete). Returns an error message
// on failure, std::nullopt on success.
// At 4:3 the picture is 1280 x 960 (see picture.h).
std::optional<std::string> writePagePng(const Page& page, const std::string& path,
                                        PictureAspect aspect = PictureAspect::square);
// The same into an output already open; commits it (see OutputFile::commit for `replace`).
std::optional<std::string> writePagePng(const Page& page, OutputFile& file,
                                        PictureAspect aspect = PictureAspect::square,
                                        bool replace = true);

// Reads a 640 x 350 PNG back into colour numbers. Any colour type is accepted as long as every
// pixel is exactly one of the 16 palette colours; otherwise the reason goes to *error.
std::optional<Page> readPagePng(const std::string& path, std::string* error = nullptr);

}  // namespace torvel::platform
