/*
 * Turns drawn pictures and an optional ADX sound into one MPEG-1 program stream held in a byte
 * vector. sfd_write checks the source, opens the encoder, then for each picture appends the sound
 * due by that time, draws RGB rows, converts them to YUV 4:2:0 and encodes. What the encoder gives
 * back goes through muxer, which cuts it into packets with a pack header before each. Clock
 * references come from the number of bytes already in the output, so pieces must be appended in
 * file order.
 */
#include "sfd/sfd_writer.h"

#include "platform/movie/av_lib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr u8 STREAM_PRIVATE_2 = 0xBF;
constexpr u8 STREAM_AUDIO = 0xC0;
constexpr u8 STREAM_VIDEO = 0xE0;
// Payload bytes per packet: a pack of header, packet header and payload
// stays within one 2048-byte sector.
constexpr size_t PAYLOAD_MAX = 2048 - 12 - 6 - 5;
// The stream's rate in units of 50 bytes a second (10 Mbit/s): only the
// clock references are worked out from it.
constexpr u32 MUX_RATE = 25000;
void put_u16(std::vector<u8>* out, u32 v) {
    out->push_back(u8(v >> 8));
    out->push_back(u8(v));
}

// Spreads a 33-bit time over five bytes as 3, 15 and 15 bits, each group closed by a marker bit of
// 1, with mark in the top four bits. One second, 90000, is 2 x 32768 + 24464, so under mark 2 it
// comes out as 21 00 05 BF 21.
void put_timestamp(std::vector<u8>* out, u8 mark, u64 t) {
    out->push_back(u8(mark << 4 | ((t >> 30) & 7) << 1 | 1));
    put_u16(out, u32(((t >> 15) & 0x7FFF) << 1 | 1));
    put_u16(out, u32((t & 0x7FFF) << 1 | 1));
}

void put_system_header(std::vector<u8>* out, bool audio) {
    const u8 head[4] = {0, 0, 1, 0xBB};
    out->insert(out->end(), head, head + 4);
    const u32 streams = audio ? 2 : 1;
    // The length counts the bytes after it: six fixed ones and three for each stream, so 9 or 12.
    put_u16(out, 6 + 3 * streams);
    out->push_back(u8(0x80 | (MUX_RATE >> 15)));
    out->push_back(u8(MUX_RATE >> 7));
    out->push_back(u8((MUX_RATE << 1) | 1));
    out->push_back(u8((audio ? 1 : 0) << 2 | 0)); // audio bound, variable rate
    out->push_back(u8(0xE0 | 1));                 // locks off, video bound 1
    out->push_back(0xFF);
    out->push_back(STREAM_VIDEO);
    put_u16(out, 0xE000 | 232); // 232 x 1024 bytes of buffer
    if (audio) {
        out->push_back(STREAM_AUDIO);
        put_u16(out, 0xC000 | 32); // 32 x 128 bytes
    }
}

struct muxer {
    std::vector<u8>* out;
    u64 scr() const { return u64(out->size()) * 90000 / (u64(MUX_RATE) * 50); }
    // Cuts the data into pieces of at most PAYLOAD_MAX, each in a pack of its own: 5000 bytes
    // become 2025, 2025 and 950. The time belongs to the first piece alone, so pts drops to -1
    // after it. Size 0 writes nothing.
    void packet(u8 id, const u8* data, size_t size, s64 pts) {
        while (size > 0) {
            const size_t n = std::min(size, PAYLOAD_MAX);
            sfd_put_pack_header(out, scr());
            sfd_put_packet(out, id, data, n, pts);
            pts = -1;
            data += n;
            size -= n;
        }
    }
};

// Owns the libav objects. The members start null and the free calls accept null, so an encoder
// that open_encoder left half filled can still be destroyed.
struct encoder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    ~encoder() {
        av_lib.sws_freeContext(sws);
        av_lib.av_packet_free(&packet);
        av_lib.av_frame_free(&frame);
        av_lib.avcodec_free_context(&ctx);
    }
};

bool open_encoder(const sfd_source& src, encoder* e, std::string* why) {
    const AVCodec* codec = av_lib.avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) return *why = "libavcodec has no mpeg1video encoder", false;
    e->ctx = av_lib.avcodec_alloc_context3(codec);
    e->frame = av_lib.av_frame_alloc();
    e->packet = av_lib.av_packet_alloc();
    if (!e->ctx || !e->frame || !e->packet) return *why = "out of memory", false;
    AVCodecContext* c = e->ctx;
    c->width = int(src.width);
    c->height = int(src.height);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, int(SFD_FRAME_RATE)};
    c->framerate = AVRational{int(SFD_FRAME_RATE), 1};
    c->gop_size = int(src.gop);
    // Without B-frames the pictures leave the encoder in display order, so a presentation stamp is
    // enough and no decoding stamp is written.
    c->max_b_frames = 0;
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * std::clamp(src.qscale, 1, 31);
    if (av_lib.avcodec_open2(c, codec, nullptr) < 0)
        return *why = "the encoder refuses " + std::to_string(src.width) + " x " +
                      std::to_string(src.height),
               false;
    e->frame->format = c->pix_fmt;
    e->frame->width = c->width;
    e->frame->height = c->height;
    if (av_lib.av_frame_get_buffer(e->frame, 0) < 0) return *why = "out of memory", false;
    e->sws = av_lib.sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height,
                                   AV_PIX_FMT_YUV420P, SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND,
                                   nullptr, nullptr, nullptr);
    if (!e->sws) return *why = "no colour conversion", false;
    return true;
}

// Sends one picture (null: the end) and writes what comes out.
bool encode(encoder* e, const AVFrame* f, muxer* m, std::string* why) {
    if (av_lib.avcodec_send_frame(e->ctx, f) < 0) return *why = "the encoder failed", false;
    // One picture may yield no packet or several, so this reads until the encoder wants more input
    // (EAGAIN) or, after the null frame, has nothing left (EOF).
    for (;;) {
        const int r = av_lib.avcodec_receive_packet(e->ctx, e->packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return *why = "the encoder failed", false;
        // The encoder counts pts in pictures of 3600 ticks, so picture 25 gets 90000. An unset pts
        // is negative and becomes 0.
        const s64 pts = e->packet->pts < 0 ? 0 : e->packet->pts * (90000 / SFD_FRAME_RATE);
        m->packet(STREAM_VIDEO, e->packet->data, size_t(e->packet->size), pts);
        av_lib.av_packet_unref(e->packet);
    }
}

// The sound's bytes a second (blocks of 32 samples, 18 bytes a channel),
// read from its header; 0 when it has none that can be read.
u64 audio_bytes_per_second(const std::vector<u8>& adx) {
    if (adx.size() < 16) return 0;
    const u64 channels = adx[7];
    const u64 rate = u64(adx[8]) << 24 | u64(adx[9]) << 16 | u64(adx[10]) << 8 | adx[11];
    return rate * channels * 18 / 32;
}

} // namespace

void sfd_put_pack_header(std::vector<u8>* out, u64 scr) {
    const u8 head[4] = {0, 0, 1, 0xBA};
    out->insert(out->end(), head, head + 4);
    put_timestamp(out, 2, scr);
    out->push_back(u8(0x80 | (MUX_RATE >> 15)));
    out->push_back(u8(MUX_RATE >> 7));
    out->push_back(u8((MUX_RATE << 1) | 1));
}

void sfd_put_packet(std::vector<u8>* out, u8 stream_id, const u8* payload, size_t size, s64 pts) {
    const u8 head[4] = {0, 0, 1, stream_id};
    out->insert(out->end(), head, head + 4);
    if (stream_id == STREAM_PRIVATE_2) {
        put_u16(out, u32(size));
    } else {
        // The length includes the stamp: 5 bytes with a time, or the single 0x0F that says there
        // is none. The field has 16 bits, so a caller must keep size within it; muxer does so by
        // cutting.
        put_u16(out, u32(size + (pts >= 0 ? 5 : 1)));
        if (pts >= 0)
            put_timestamp(out, 2, u64(pts));
        else
            out->push_back(0x0F);
    }
    out->insert(out->end(), payload, payload + size);
}

bool sfd_write(const sfd_source& src, std::vector<u8>* out, std::string* why) {
    // 4:2:0 colour halves both sides, hence even sizes. The output is untouched until the encoder
    // is open; a later failure leaves part of a stream in it.
    if (src.width == 0 || src.height == 0 || src.width % 2 || src.height % 2 || src.width > 4095 ||
        src.height > 4095)
        return *why = "a movie's sides must be even and 2 to 4094", false;
    if (src.frames == 0 || !src.draw) return *why = "a movie needs pictures", false;
    if (!av_lib_load()) return *why = "the movie libraries cannot be loaded", false;
    encoder e;
    if (!open_encoder(src, &e, why)) return false;

    out->clear();
    muxer m{out};
    sfd_put_pack_header(out, 0);
    put_system_header(out, !src.adx.empty());
    // The first packet says what follows: the demuxer then reads the audio
    // streams as ADX.
    u8 mark[32] = {};
    std::memcpy(mark, "Sofdec Stream", 13);
    sfd_put_pack_header(out, m.scr());
    sfd_put_packet(out, STREAM_PRIVATE_2, mark, sizeof mark, -1);

    const u64 audio_rate = audio_bytes_per_second(src.adx);
    size_t audio_sent = 0;
    // Up to the time t90k (the header at least), or all of it once t90k is
    // the end.
    const auto send_audio_until = [&](s64 t90k) {
        size_t upto = src.adx.size();
        // For 32000 Hz mono the rate is 18000 bytes a second. Before picture 0 with the default
        // lead, t90k is 3600 + 18000 = 21600, so the sound is sent up to byte 64 + 4320 = 4384. A
        // rate of 0 skips this limit, and the whole file goes out in the first call.
        if (audio_rate && t90k != INT64_MAX)
            upto = std::min<u64>(upto, 0x40 + u64(std::max<s64>(t90k, 0)) * audio_rate / 90000);
        while (audio_sent < upto) {
            const size_t n = std::min(upto - audio_sent, PAYLOAD_MAX);
            const s64 pts = audio_rate ? s64(u64(audio_sent) * 90000 / audio_rate) : 0;
            m.packet(STREAM_AUDIO, &src.adx[audio_sent], n, pts);
            audio_sent += n;
        }
    };

    std::vector<u8> rgb(size_t(src.width) * src.height * 3);
    for (u32 n = 0; n < src.frames; ++n) {
        send_audio_until(s64(n + 1) * (90000 / SFD_FRAME_RATE) + src.audio_lead);
        src.draw(n, rgb.data());
        // The encoder may still hold a reference to the previous picture's buffer, so the frame
        // must have a buffer of its own before it is overwritten.
        if (av_lib.av_frame_make_writable(e.frame) < 0) return *why = "out of memory", false;
        const u8* planes[1] = {rgb.data()};
        const int stride[1] = {int(src.width * 3)};
        av_lib.sws_scale(e.sws, planes, stride, 0, int(src.height), e.frame->data,
                         e.frame->linesize);
        e.frame->pts = n;
        e.frame->quality = e.ctx->global_quality;
        if (!encode(&e, e.frame, &m, why)) return false;
    }
    // The null frame drains pictures the encoder still holds; the rest of the sound follows them.
    if (!encode(&e, nullptr, &m, why)) return false;
    send_audio_until(INT64_MAX);
    // The program end code.
    const u8 end[4] = {0, 0, 1, 0xB9};
    out->insert(out->end(), end, end + 4);
    return true;
}
