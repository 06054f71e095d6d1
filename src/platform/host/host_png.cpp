#include "platform/host/host_png.h"

#include "platform/host/host_deflate.h"
#include "platform/host/host_place.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>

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

// Kept from picture to picture: a frame a second or more would otherwise
// pay for fresh buffers and a fresh deflate state (page faults and zeroing)
// more than for the compression itself.
struct png_encoder {
    std::vector<u8> filtered;   // every row: filter type, then the bytes
    std::vector<u8> rows[2];    // this row and the one above, as stored
    std::vector<u8> compressed; // the IDAT data
    std::vector<u8> file;       // for host_png_write
};
thread_local png_encoder encoder;

bool all_opaque(const u8* rgba, size_t pixels) {
    const __m128i alpha = _mm_set1_epi32(s32(0xff000000u));
    __m128i all = alpha;
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4)
        all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + i * 4)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alpha), alpha)) != 0xffff)
        return false;
    for (; i < pixels; i++)
        if (rgba[i * 4 + 3] != 0xff) return false;
    return true;
}

// RGBA to RGB, two pixels a step (the last step may write two bytes past
// the row's end: rows have room for them).
void drop_alpha(const u8* rgba, u32 width, u8* rgb) {
    u32 x = 0;
    for (; x + 2 <= width; x += 2) {
        u64 v;
        std::memcpy(&v, rgba + size_t(x) * 4, 8);
        v = (v & 0xffffff) | (v >> 8 & 0xffffff000000);
        std::memcpy(rgb + size_t(x) * 3, &v, 8);
    }
    if (x < width) std::memcpy(rgb + size_t(x) * 3, rgba + size_t(x) * 4, 3);
}

// The "up" filter: each byte less the byte above it. Flat areas and vertical
// gradients become runs of zeros.
void filter_up(const u8* row, const u8* above, size_t n, u8* out) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + i),
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i))));
    for (; i < n; i++)
        out[i] = u8(row[i] - above[i]);
}

} // namespace

void host_png_encode(u32 width, u32 height, const u8* rgba, std::vector<u8>* out) {
    static const u8 signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The display's pictures are opaque: RGB then, a quarter less to filter,
    // compress and store.
    const bool opaque = all_opaque(rgba, size_t(width) * height);
    const u32 channels = opaque ? 3 : 4;
    out->assign(signature, signature + 8);
    size_t chunk = begin_chunk(out, "IHDR");
    put_u32(out, width);
    put_u32(out, height);
    // 8 bits, RGB or RGBA, deflate, filters, no interlace
    out->insert(out->end(), {8, u8(opaque ? 2 : 6), 0, 0, 0});
    end_chunk(out, chunk);

    png_encoder& e = encoder;
    const size_t stride = size_t(width) * channels;
    const size_t line = stride + 1;
    e.filtered.resize(line * height);
    for (auto& row : e.rows)
        row.assign(stride + 8, 0); // the row above the first is zero
    for (u32 y = 0; y < height; y++) {
        const u8* src = rgba + size_t(width) * 4 * y;
        const u8* above = e.rows[(y + 1) & 1].data();
        if (opaque) {
            u8* row = e.rows[y & 1].data();
            drop_alpha(src, width, row);
            src = row;
        } else if (y) {
            above = src - stride;
        }
        e.filtered[line * y] = 2;
        filter_up(src, above, stride, &e.filtered[line * y + 1]);
    }

    const size_t size =
        host_deflate_pixels(e.filtered.data(), e.filtered.size(), channels, &e.compressed);

    chunk = begin_chunk(out, "IDAT");
    out->insert(out->end(), e.compressed.data(), e.compressed.data() + size);
    end_chunk(out, chunk);

    end_chunk(out, begin_chunk(out, "IEND"));
}

bool host_png_write(const std::string& path, u32 width, u32 height, const u8* rgba,
                    std::string* error) {
    std::vector<u8>& bytes = encoder.file;
    host_png_encode(width, height, rgba, &bytes);

    // Made new beside the name and renamed over it when whole: a file
    // already there, a link or another name of a file, is replaced, never
    // written into (host_place.h).
    host_output out;
    int err = host_output_open(path, false, &out) ? 0 : errno;
    if (err == 0) err = host_output_write(out, bytes.data(), bytes.size());
    if (err == 0) err = host_output_place(&out);
    const int closed = host_output_close(&out);
    if (err == 0) err = closed;
    if (err == 0) return true;
    if (error) *error = path + ": " + std::strerror(err);
    return false;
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
