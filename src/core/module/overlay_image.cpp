/*
 * Writes and verifies module files. overlay_image_make lays the header, constructor list and name
 * line back to back; overlay_image_check tests them in that order and stops at the first mismatch,
 * leaving the reason in why. The two share one layout, so a change to either must be made in both.
 */
#include "core/module/overlay_image.h"

#include <cstring>

namespace {

const char image_mark[] = "kovir module\n";

// Stores the low byte first on any host: 0x120 becomes 20 01 00 00. The four bytes must already
// exist in out.
void put_u32(std::vector<u8>* out, size_t at, u32 v) {
    for (s32 i = 0; i < 4; ++i)
        (*out)[at + i] = static_cast<u8>(v >> (8 * i));
}

u32 get_u32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

} // namespace

std::vector<u8> overlay_image_make(const module_desc* module) {
    const u32 list = sizeof(overlay_bin_header);
    const u32 count = static_cast<u32>(module->ctor_count);
    std::vector<u8> out(list + 4 * count, 0);
    // The minus one drops the literal's closing zero, leaving 13 characters; bytes 13 to 19 keep
    // the zeros the vector was filled with.
    std::memcpy(out.data(), image_mark, sizeof image_mark - 1);
    put_u32(&out, offsetof(overlay_bin_header, data_size), module->data_size);
    put_u32(&out, offsetof(overlay_bin_header, ctors_begin), list);
    // With three constructors the list runs from 32 to 44, and the name line starts at 44.
    put_u32(&out, offsetof(overlay_bin_header, ctors_end), list + 4 * count);
    for (u32 i = 0; i < count; ++i)
        put_u32(&out, list + 4 * i, i);
    const std::string line = std::string("kovir module ") + module->name + "\n";
    out.insert(out.end(), line.begin(), line.end());
    return out;
}

bool overlay_image_check(const u8* image, size_t size, const module_desc* module, std::string* why) {
    // Must come first: the reads below use fixed offsets inside the 32-byte header.
    if (size < sizeof(overlay_bin_header)) {
        *why = "it is " + std::to_string(size) + " bytes, too short for a module header";
        return false;
    }
    // The header's first bytes are the loader's to skip; ours are a mark
    // and zeros after it, so that every byte of the file is one the check
    // has seen.
    if (std::memcmp(image, image_mark, sizeof image_mark - 1) != 0) {
        *why = "it does not start with \"kovir module\"";
        return false;
    }
    for (size_t at = sizeof image_mark - 1; at < offsetof(overlay_bin_header, data_size); ++at)
        if (image[at] != 0) {
            *why = "its header holds " + std::to_string(image[at]) + " at offset " +
                   std::to_string(at) + " where the mark's zeros stand";
            return false;
        }
    const u32 data_size = get_u32(image + offsetof(overlay_bin_header, data_size));
    const u32 begin = get_u32(image + offsetof(overlay_bin_header, ctors_begin));
    const u32 end = get_u32(image + offsetof(overlay_bin_header, ctors_end));
    // These bounds keep the list reads inside the image, stop end - begin from wrapping and make
    // the division by four exact. An empty list, with begin equal to end, passes.
    if (begin < sizeof(overlay_bin_header) || end < begin || end > size || begin % 4 || end % 4) {
        *why = "its constructor list (" + std::to_string(begin) + " to " + std::to_string(end) +
               ") lies outside the file";
        return false;
    }
    const u32 count = (end - begin) / 4;
    if (data_size != module->data_size || count != static_cast<u32>(module->ctor_count)) {
        *why = "it holds " + std::to_string(data_size) + " bytes of data and " + std::to_string(count) +
               " constructors where module \"" + module->name + "\" has " +
               std::to_string(module->data_size) + " and " + std::to_string(module->ctor_count) +
               ": it was made for another build";
        return false;
    }
    for (u32 i = 0; i < count; ++i)
        if (get_u32(image + begin + 4 * i) != i) {
            *why = "constructor " + std::to_string(i) + " of its list is out of place";
            return false;
        }
    // The file ends in the line naming its module: a file cut short, or
    // another module's under this one's name, stops here.
    const std::string line = std::string("kovir module ") + module->name + "\n";
    // Cannot wrap, since end is at most size. Comparing lengths first keeps memcmp inside the
    // image and refuses extra trailing bytes; for "sel_ngc" the line is 21 bytes.
    const size_t rest = size - end;
    if (rest != line.size() || std::memcmp(image + end, line.data(), line.size()) != 0) {
        *why = "its name line (" + std::to_string(rest) + " bytes after the list) is not \"kovir module " +
               module->name + "\"";
        return false;
    }
    return true;
}
