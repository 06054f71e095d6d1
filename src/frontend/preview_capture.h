// The debug capture's two halves, for tests: the picture cut to 16 colours
// as one ".gct" picture, and its file "preview/work/WxH_NN.gct" in a folder.
#pragma once
#include "platform/types.h"

#include <filesystem>
#include <vector>

std::vector<u8> preview_capture_picture(const u8* rgba, u32 width, u32 height);
// false (and a line on standard error naming the file) when it cannot be written.
bool preview_capture_write(const std::filesystem::path& folder, s32 number, u32 width,
                           u32 height, const std::vector<u8>& picture);
