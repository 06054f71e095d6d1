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

// Kept from picture to picture: a frame a second or more would otherwise
// pay for fresh buffers and a fresh deflate state (page faults and zeroing)
// more than for the compression itself.
struct png_encoder {
    z_stream z{};
    bool ready = false;
    std::vector<u8> row;        // one filtered row: filter type, then the bytes
    std::vector<u8> compressed; // the IDAT data
    std::vector<u8> file;       // for host_png_write
    ~png_encoder() {
        if (ready) deflateEnd(&z);
    }
};
thread_local png_encoder encoder;

} // namespace

void host_png_encode(u32 width, u32 height, const u8* rgba, std::vector<u8>* out) {
    static const u8 signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out->assign(signature, signature + 8);
    size_t chunk = begin_chunk(out, "IHDR");
    put_u32(out, width);
    put_u32(out, height);
    out->insert(out->end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, filters, no interlace
    end_chunk(out, chunk);

    png_encoder& e = encoder;
    if (!e.ready) {
        deflateInit(&e.z, 1);
        e.ready = true;
    } else {
        deflateReset(&e.z);
    }
    const size_t stride = size_t(width) * 4;
    const size_t bound = deflateBound(&e.z, uLong((stride + 1) * height));
    if (e.compressed.size() < bound) e.compressed.resize(bound);
    e.row.resize(stride + 1);
    e.z.next_out = e.compressed.data();
    e.z.avail_out = uInt(bound);
    // Each row: filter type 2 (up), then each byte less the byte above it.
    // Flat areas and vertical gradients become runs of zeros.
    e.row[0] = 2;
    for (u32 y = 0; y < height; y++) {
        const u8* src = rgba + stride * y;
        if (y == 0) {
            std::memcpy(&e.row[1], src, stride);
        } else {
            const u8* above = src - stride;
            for (size_t i = 0; i < stride; i++)
                e.row[1 + i] = u8(src[i] - above[i]);
        }
        e.z.next_in = e.row.data();
        e.z.avail_in = uInt(stride + 1);
        deflate(&e.z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH); // the bound leaves room
    }
    if (height == 0) deflate(&e.z, Z_FINISH);

    chunk = begin_chunk(out, "IDAT");
    out->insert(out->end(), e.compressed.data(), e.compressed.data() + e.z.total_out);
    end_chunk(out, chunk);

    end_chunk(out, begin_chunk(out, "IEND"));
}

bool host_png_write(const std::string& path, u32 width, u32 height, const u8* rgba,
                    std::string* error) {
    std::vector<u8>& bytes = encoder.file;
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
