#include "platform/host/host_png.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void put_u32(std::vector<u8>* out, u32 v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(u8(v >> shift));
}

// Length, type and data are already in *out from start; adds the CRC over
// type and data and fills in the length.
void end_chunk(std::vector<u8>* out, size_t start) {
    const u32 length = u32(out->size() - start - 8);
    for (int i = 0; i < 4; i++)
        (*out)[start + i] = u8(length >> (24 - 8 * i));
    const u32 crc = u32(crc32(0, out->data() + start + 4, uInt(length + 4)));
    put_u32(out, crc);
}

size_t begin_chunk(std::vector<u8>* out, const char* type) {
    const size_t start = out->size();
    put_u32(out, 0);
    out->insert(out->end(), type, type + 4);
    return start;
}

} // namespace

void host_png_encode(u32 width, u32 height, const u8* rgba, std::vector<u8>* out) {
    static const u8 signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out->assign(signature, signature + 8);
    size_t chunk = begin_chunk(out, "IHDR");
    put_u32(out, width);
    put_u32(out, height);
    out->insert(out->end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, filters, no interlace
    end_chunk(out, chunk);

    // Each row: filter type 2 (up), then each byte less the byte above it.
    // Flat areas and vertical gradients become runs of zeros.
    const size_t stride = size_t(width) * 4;
    std::vector<u8> rows((stride + 1) * height);
    for (u32 y = 0; y < height; y++) {
        u8* row = &rows[(stride + 1) * y];
        const u8* src = rgba + stride * y;
        row[0] = 2;
        if (y == 0) {
            std::memcpy(row + 1, src, stride);
            continue;
        }
        const u8* above = src - stride;
        for (size_t i = 0; i < stride; i++)
            row[1 + i] = u8(src[i] - above[i]);
    }

    chunk = begin_chunk(out, "IDAT");
    z_stream z{};
    deflateInit(&z, 1);
    const size_t data_start = out->size();
    out->resize(data_start + deflateBound(&z, uLong(rows.size())));
    z.next_in = rows.data();
    z.avail_in = uInt(rows.size());
    z.next_out = out->data() + data_start;
    z.avail_out = uInt(out->size() - data_start);
    deflate(&z, Z_FINISH); // the bound leaves room for all of it
    out->resize(data_start + z.total_out);
    deflateEnd(&z);
    end_chunk(out, chunk);

    end_chunk(out, begin_chunk(out, "IEND"));
}

bool host_png_write(const std::string& path, u32 width, u32 height, const u8* rgba,
                    std::string* error) {
    std::vector<u8> bytes;
    host_png_encode(width, height, rgba, &bytes);

    // Beside the target, so that the rename stays on one file system.
    const size_t slash = path.rfind('/');
    const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    const std::string temp = path.substr(0, name_at) + "." + path.substr(name_at) + ".part";
    auto fail = [&](int err, bool remove_temp) {
        if (remove_temp) std::remove(temp.c_str());
        if (error) *error = path + ": " + std::strerror(err);
        return false;
    };
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return fail(errno, false);
    // A full disk may only show when the buffered end is flushed at close.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) return fail(err ? err : EIO, true);
    if (std::rename(temp.c_str(), path.c_str()) != 0) return fail(errno, true);
    return true;
}

bool host_png_read(const std::string& path, u32* width, u32* height, std::vector<u8>* rgba,
                   std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    rgba->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
        if (error) *error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    *width = image.width;
    *height = image.height;
    return true;
}
