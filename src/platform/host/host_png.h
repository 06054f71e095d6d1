// PNG files of 8-bit RGBA pictures (rows top down, 4 bytes per pixel).
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

// False with a message in *error when the file cannot be written.
bool host_png_write(const std::string& path, u32 width, u32 height, const u8* rgba,
                    std::string* error);
// False with a message in *error when the file is missing or not a PNG.
bool host_png_read(const std::string& path, u32* width, u32* height, std::vector<u8>* rgba,
                   std::string* error);
