// PNG files of 8-bit RGBA pictures (rows top down, 4 bytes per pixel).
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

// The picture as a PNG file's bytes. Screenshots are written every frame, so
// this favours speed over size: rows that each take the difference to the
// row above, compressed by host_deflate_pixels. A picture whose alpha is 255
// throughout is stored as RGB (it reads back as the same RGBA).
void host_png_encode(u32 width, u32 height, const u8* rgba, std::vector<u8>* out);
// Writes the file under a temporary name in the same folder and renames it
// into place, so the path never holds part of a picture. False with
// "<path>: <reason>" in *error when it cannot be written; the temporary file
// is removed then.
bool host_png_write(const std::string& path, u32 width, u32 height, const u8* rgba,
                    std::string* error);
// False with a message in *error when the file is missing or not a PNG.
bool host_png_read(const std::string& path, u32* width, u32* height, std::vector<u8>* rgba,
                   std::string* error);
