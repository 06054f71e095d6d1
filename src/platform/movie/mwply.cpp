#include "platform/movie/mwply.h"

#include "platform/disc/disc.h"
#include "platform/disc/disc_path.h"
#include "platform/gs/gs_host_image.h"
#include "platform/movie/av_lib.h"
#include "platform/movie/movie_audio.h"
#include "platform/movie/movie_yuv.h"
#include "platform/stop/ee_printable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Video packets read ahead while the sound is looked for, or while the sound
// wants frames from further on; a file whose sound lies further away than
// this is played silent from there.
constexpr size_t VIDEO_QUEUE_BYTES = 8u << 20;
// How far the start reads for the sound's header before the pictures begin.
constexpr s32 START_PACKETS = 64;
// The bytes of packets the demuxer holds back while it works out what a
// program stream's video is (it always asks): its default of 5 MB held most
// of a movie's packets at its start and scattered them over the heap, and
// a movie of ours is named in its first packet.
constexpr s64 PROBE_BYTES = 64 * 1024;

u32 round16(u32 v) {
    return (v + 15) & ~15u;
}

} // namespace

struct mwply_player {
    u8* work = nullptr;
    s32 work_size = 0;
    s32 max_width = 0;
    s32 max_height = 0;
    s32 status = MWSFD_STAT_STOP;
    std::string name;
    std::string why;

    // The file: a disc entry or bytes of our own.
    bool from_disc = false;
    disc_entry file;
    std::vector<u8> mem;
    u64 size = 0;
    u64 pos = 0;

    AVIOContext* io = nullptr;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* vdec = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    s32 video_stream = -1;
    s32 audio_stream = -1;
    std::deque<AVPacket*> video_queue;
    size_t video_queue_bytes = 0;
    bool demux_ended = false;
    bool decoder_flushed = false;
    s32 frame_no = 0;
    bool holding = false;
    // Every picture through the library's converter (comparisons only).
    bool library_conversion = false;
    // Pictures placed over the work memory, converted as they are read.
    bool defer_conversion = false;

    movie_audio audio;

    // The libraries' error count when the movie started, and whether its
    // damage was told: the libraries decode on past a damaged picture.
    u32 errors_at_start = 0;
    bool damage_told = false;
};

namespace {

u8* read_buffer(mwply_player* p) {
    return p->work + (p->work_size - MWPLY_READ_BUF_BYTES);
}

// The disc read goes into the work memory's read buffer and is handed on.
int io_read(void* opaque, uint8_t* buf, int size) {
    mwply_player* p = static_cast<mwply_player*>(opaque);
    if (p->pos >= p->size) return AVERROR_EOF;
    const u64 n = std::min<u64>({u64(size), p->size - p->pos, u64(MWPLY_READ_BUF_BYTES)});
    if (p->from_disc) {
        const s64 got = disc_read(p->file, p->pos, read_buffer(p), n);
        if (got <= 0) return got == 0 ? AVERROR_EOF : AVERROR(EIO);
        std::memcpy(buf, read_buffer(p), size_t(got));
        p->pos += u64(got);
        return int(got);
    }
    std::memcpy(read_buffer(p), &p->mem[p->pos], n);
    std::memcpy(buf, read_buffer(p), n);
    p->pos += n;
    return int(n);
}

int64_t io_seek(void* opaque, int64_t offset, int whence) {
    mwply_player* p = static_cast<mwply_player*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return int64_t(p->size);
    u64 base = whence == SEEK_CUR ? p->pos : whence == SEEK_END ? p->size : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    const int64_t to = int64_t(base) + offset;
    if (to < 0 || u64(to) > p->size) return -1;
    p->pos = u64(to);
    return to;
}

// A movie whose file the libraries found damaged plays on as well as they
// can decode it; the player says so once, naming the file.
void tell_damage(mwply_player* p) {
    if (p->damage_told || av_lib_error_count() == p->errors_at_start) return;
    p->damage_told = true;
    std::fprintf(stderr, "kovir: movie: %s: the file is damaged (%s); it plays on as it can\n",
                 ee_printable(p->name).c_str(), ee_printable(av_lib_latest_error_text()).c_str());
}

// The demuxer takes a sound stream for ADX only where the stream's first
// private packet names it ("Sofdec"); with that packet damaged the sound is
// taken for another kind, which the player has no decoder for. It plays on
// without sound, and the player says so, naming the file.
void tell_unnamed_sound(mwply_player* p) {
    if (p->audio_stream >= 0) return;
    for (unsigned i = 0; i < p->fmt->nb_streams; ++i) {
        if (p->fmt->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        std::fprintf(stderr,
                     "kovir: movie: %s: its sound is not named ADX (the packet naming the stream "
                     "is damaged); it plays on without sound\n",
                     ee_printable(p->name).c_str());
        return;
    }
}

// A movie is an MPEG-1 program stream, which ends in the program end code;
// one whose last sector holds none was cut short. It plays on as far as it
// goes, and the player says so, naming the file.
void tell_cut(mwply_player* p) {
    const u8 end_code[4] = {0, 0, 1, 0xB9};
    const u64 tail = std::min<u64>(p->size, 2048);
    std::vector<u8> bytes(tail);
    if (p->from_disc) {
        if (disc_read(p->file, p->size - tail, bytes.data(), tail) != s64(tail)) return;
    } else {
        std::memcpy(bytes.data(), p->mem.data() + (p->size - tail), tail);
    }
    if (std::search(bytes.begin(), bytes.end(), end_code, end_code + 4) != bytes.end()) return;
    std::fprintf(stderr,
                 "kovir: movie: %s: the file is cut short (its last sector holds no program end "
                 "code); it plays on as far as it goes\n",
                 ee_printable(p->name).c_str());
}

void fail(mwply_player* p, std::string why) {
    if (p->status == MWSFD_STAT_ERROR) return;
    p->status = MWSFD_STAT_ERROR;
    p->why = p->name + ": " + why;
    movie_audio_stop(&p->audio);
}

std::string av_reason(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_lib.av_strerror(err, text, sizeof text);
    return text;
}

void close_stream(mwply_player* p) {
    gs_host_image_remove(p->work);
    movie_audio_stop(&p->audio);
    // Each object is freed only when there is one: without the libraries
    // none was made, and their functions were never looked up.
    for (AVPacket* q : p->video_queue)
        av_lib.av_packet_free(&q);
    p->video_queue.clear();
    p->video_queue_bytes = 0;
    if (p->sws) av_lib.sws_freeContext(p->sws);
    p->sws = nullptr;
    if (p->vdec) av_lib.avcodec_free_context(&p->vdec);
    if (p->picture) av_lib.av_frame_free(&p->picture);
    if (p->packet) av_lib.av_packet_free(&p->packet);
    if (p->fmt) av_lib.avformat_close_input(&p->fmt);
    if (p->io) {
        av_lib.av_freep(&p->io->buffer);
        av_lib.avio_context_free(&p->io);
    }
    p->mem.clear();
    p->mem.shrink_to_fit();
    p->audio = movie_audio{};
    p->video_stream = p->audio_stream = -1;
    p->demux_ended = p->decoder_flushed = p->holding = false;
    p->frame_no = 0;
    p->pos = p->size = 0;
}

bool open_video_decoder(mwply_player* p, const AVStream* st) {
    const AVCodec* codec = av_lib.avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) return false;
    p->vdec = av_lib.avcodec_alloc_context3(codec);
    if (!p->vdec) return false;
    // One thread: a picture costs a fraction of a millisecond, decoding
    // threads bought no time in measurement (the machine's other work and
    // the drawing threads keep the cores busy) and each adds hand-overs and a
    // picture of delay. Bit-exact: otherwise the library may take rounding
    // short cuts in motion compensation that depend on the processor.
    p->vdec->thread_count = 1;
    p->vdec->flags |= AV_CODEC_FLAG_BITEXACT;
    p->vdec->err_recognition = AV_EF_EXPLODE;
    (void)st;
    if (av_lib.avcodec_open2(p->vdec, codec, nullptr) < 0) {
        av_lib.avcodec_free_context(&p->vdec);
        return false;
    }
    p->video_stream = st->index;
    return true;
}

// Reads one packet: video is queued, sound decoded. False at the end of the
// file or on an error (the status then says which).
bool demux_one(mwply_player* p) {
    if (p->demux_ended || p->status == MWSFD_STAT_ERROR) return false;
    const int r = av_lib.av_read_frame(p->fmt, p->packet);
    if (r < 0) {
        p->demux_ended = true;
        if (r != AVERROR_EOF && p->pos < p->size)
            fail(p, "the file cannot be read (" + av_reason(r) + ")");
        return false;
    }
    const AVStream* st = p->fmt->streams[p->packet->stream_index];
    const AVCodecID id = st->codecpar->codec_id;
    if (p->video_stream < 0 && id == AV_CODEC_ID_MPEG1VIDEO) {
        if (!open_video_decoder(p, st)) {
            av_lib.av_packet_unref(p->packet);
            fail(p, "the video decoder cannot be opened");
            return false;
        }
    }
    if (p->audio_stream < 0 && id == AV_CODEC_ID_ADPCM_ADX) p->audio_stream = st->index;
    if (st->index == p->video_stream) {
        AVPacket* q = av_lib.av_packet_clone(p->packet);
        if (!q) {
            av_lib.av_packet_unref(p->packet);
            fail(p, "out of memory");
            return false;
        }
        p->video_queue.push_back(q);
        p->video_queue_bytes += size_t(q->size);
    } else if (st->index == p->audio_stream) {
        const bool had_header = p->audio.header_read;
        movie_audio_feed(&p->audio, p->packet->data, size_t(p->packet->size));
        if (!had_header && p->audio.header_read) movie_audio_start(&p->audio);
    }
    av_lib.av_packet_unref(p->packet);
    return true;
}

bool audio_refill(void* owner) {
    mwply_player* p = static_cast<mwply_player*>(owner);
    if (p->video_queue_bytes > VIDEO_QUEUE_BYTES) return false;
    return demux_one(p);
}

void start(mwply_player* p) {
    // A machine without the libraries plays no movie, as if none were on the
    // disc; the game goes on.
    if (!av_lib_load()) {
        fail(p, "the movie libraries cannot be loaded");
        return;
    }
    p->errors_at_start = av_lib_error_count();
    p->damage_told = false;
    p->audio.name = p->name;
    p->audio.refill = audio_refill;
    p->audio.refill_owner = p;
    u8* buf = static_cast<u8*>(av_lib.av_malloc(MWPLY_READ_BUF_BYTES));
    p->io =
        buf ? av_lib.avio_alloc_context(buf, MWPLY_READ_BUF_BYTES, 0, p, io_read, nullptr, io_seek)
            : nullptr;
    p->fmt = av_lib.avformat_alloc_context();
    p->packet = av_lib.av_packet_alloc();
    p->picture = av_lib.av_frame_alloc();
    if (!p->io || !p->fmt || !p->packet || !p->picture) {
        if (!p->io) av_lib.av_free(buf);
        fail(p, "out of memory");
        return;
    }
    p->fmt->pb = p->io;
    p->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    p->fmt->probesize = PROBE_BYTES;
    // The demuxer is named, never probed: the bytes decide nothing about
    // which code reads them.
    const AVInputFormat* mpeg = av_lib.av_find_input_format("mpeg");
    const int r = mpeg ? av_lib.avformat_open_input(&p->fmt, nullptr, mpeg, nullptr)
                       : AVERROR_DEMUXER_NOT_FOUND;
    if (r < 0) {
        p->fmt = nullptr; // freed by the failed open
        fail(p, "not a movie (" + av_reason(r) + ")");
        return;
    }
    p->status = MWSFD_STAT_PLAYING;
    for (s32 i = 0; i < START_PACKETS && !p->audio.header_read && demux_one(p); ++i) {
    }
    if (p->status == MWSFD_STAT_PLAYING && p->video_stream < 0 && p->demux_ended)
        fail(p, "the file holds no MPEG-1 video");
    if (p->status == MWSFD_STAT_PLAYING) tell_cut(p);
    if (p->status == MWSFD_STAT_PLAYING) tell_unnamed_sound(p);
}

// The planes of a decoded picture our own converter takes; false for any
// other pixel format.
bool yuv_planes(const AVFrame* f, movie_yuv_picture* pic) {
    u8 sx = 0, sy = 0;
    bool full = f->color_range == AVCOL_RANGE_JPEG;
    switch (AVPixelFormat(f->format)) {
    case AV_PIX_FMT_YUVJ420P:
        full = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV420P:
        sx = sy = 1;
        break;
    case AV_PIX_FMT_YUVJ422P:
        full = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV422P:
        sx = 1;
        break;
    case AV_PIX_FMT_YUVJ440P:
        full = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV440P:
        sy = 1;
        break;
    case AV_PIX_FMT_YUVJ444P:
        full = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV444P:
        break;
    default:
        return false;
    }
    switch (f->colorspace) {
    case AVCOL_SPC_BT709:
        pic->matrix = MOVIE_YUV_BT709;
        break;
    case AVCOL_SPC_BT2020_NCL:
        pic->matrix = MOVIE_YUV_BT2020;
        break;
    case AVCOL_SPC_SMPTE240M:
        pic->matrix = MOVIE_YUV_SMPTE240M;
        break;
    case AVCOL_SPC_FCC:
        pic->matrix = MOVIE_YUV_FCC;
        break;
    default:
        pic->matrix = MOVIE_YUV_BT601;
        break;
    }
    for (int i = 0; i < 3; ++i) {
        pic->plane[i] = f->data[i];
        pic->stride[i] = f->linesize[i];
    }
    pic->width = u32(f->width);
    pic->height = u32(f->height);
    pic->shift_x = sx;
    pic->shift_y = sy;
    pic->full_range = full;
    return true;
}

// The library's converter, for pixel formats of no movie of ours; false when
// it cannot take the picture. Only its path with chroma brought to full width
// first keeps the levels (its packed path makes white 253).
bool convert_with_library(mwply_player* p, const AVFrame* f) {
    p->sws = av_lib.sws_getCachedContext(
        p->sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height, AV_PIX_FMT_RGBA,
        SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
        nullptr);
    if (!p->sws) return false;
    int *in_table = nullptr, *out_table = nullptr, in_full = 0, out_full = 0, bright = 0,
        contrast = 0, saturation = 0;
    if (av_lib.sws_getColorspaceDetails(p->sws, &in_table, &in_full, &out_table, &out_full, &bright,
                                        &contrast, &saturation) >= 0) {
        const int space = f->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : f->colorspace;
        av_lib.sws_setColorspaceDetails(p->sws, av_lib.sws_getCoefficients(space),
                                        in_full || f->color_range == AVCOL_RANGE_JPEG, out_table,
                                        out_full, bright, contrast, saturation);
    }
    const u32 w = u32(f->width), h = u32(f->height);
    u8* dst[4] = {p->work, nullptr, nullptr, nullptr};
    int stride[4] = {int(w * 4), 0, 0, 0};
    av_lib.sws_scale(p->sws, f->data, f->linesize, 0, f->height, dst, stride);
    u8* px = p->work;
    for (u32 i = 0; i < w * h; ++i)
        px[4 * i + 3] = 0x80;
    return true;
}

// A decoded picture waiting to be converted: its own reference to the
// decoder's planes, which the decoder leaves alone while it is held.
struct deferred_picture final : gs_host_image {
    AVFrame* frame = nullptr;
    movie_yuv_picture pic;
    u32 rows = 0; // the picture's, rounded up to 16

    ~deferred_picture() override { av_lib.av_frame_free(&frame); }

    // Whole rows go straight to out; a part row at either end through a
    // row of its own. The rows past the picture are black, alpha 1.0.
    void fill(size_t offset, size_t size, u8* out) const override {
        const size_t row_bytes = size_t(pic.width) * 4;
        size_t at = offset;
        const size_t end = offset + size;
        std::vector<u8> row;
        while (at < end) {
            const u32 y = u32(at / row_bytes);
            const size_t in_row = at % row_bytes;
            const size_t take = std::min(end - at, row_bytes - in_row);
            u8* to = out + (at - offset);
            if (in_row == 0 && take == row_bytes) {
                // As many whole rows as fit.
                const u32 n = u32((end - at) / row_bytes);
                put_rows(y, y + n, to);
                at += size_t(n) * row_bytes;
                continue;
            }
            row.resize(row_bytes);
            put_rows(y, y + 1, row.data());
            std::memcpy(to, row.data() + in_row, take);
            at += take;
        }
    }

    void put_rows(u32 first, u32 end, u8* out) const {
        const u32 made = std::min(end, pic.height);
        if (first < made) movie_yuv_rows_to_gs32(pic, first, made, out);
        for (u32 y = std::max(first, pic.height); y < end; ++y)
            for (u32 x = 0; x < pic.width; ++x) {
                u8* px = out + (size_t(y - first) * pic.width + x) * 4;
                px[0] = px[1] = px[2] = 0;
                px[3] = 0x80;
            }
    }
};

// The picture placed over the work memory, unconverted; false when the
// converter does not take its format (it is then converted at once).
bool defer(mwply_player* p) {
    auto d = std::make_shared<deferred_picture>();
    d->frame = av_lib.av_frame_alloc();
    if (!d->frame) return false;
    av_lib.av_frame_move_ref(d->frame, p->picture);
    if (!yuv_planes(d->frame, &d->pic)) {
        av_lib.av_frame_move_ref(p->picture, d->frame);
        return false;
    }
    d->rows = round16(d->pic.height);
    const size_t bytes = size_t(d->pic.width) * d->rows * 4;
    gs_host_image_place(p->work, bytes, std::move(d));
    return true;
}

// The converted picture in the work memory; false when it does not fit.
bool convert(mwply_player* p, MwsfdFrmObj* frm) {
    const AVFrame* f = p->picture;
    if (f->width <= 0 || f->height <= 0 || f->width > p->max_width || f->height > p->max_height) {
        fail(p, "a picture of " + std::to_string(f->width) + " x " + std::to_string(f->height) +
                    " is larger than the player takes");
        return false;
    }
    gs_host_image_remove(p->work);
    const u32 w = u32(f->width), h = u32(f->height), h16 = round16(h);
    frm->bufadr = p->work;
    frm->width = s32(w);
    frm->height = s32(h16);
    if (p->defer_conversion && !p->library_conversion && defer(p)) {
        frm->frame_no = p->frame_no++;
        return true;
    }
    movie_yuv_picture pic;
    if (!p->library_conversion && yuv_planes(f, &pic)) {
        movie_yuv_to_gs32(pic, p->work);
    } else if (!convert_with_library(p, f)) {
        *frm = MwsfdFrmObj{};
        fail(p, "the picture cannot be converted");
        return false;
    }
    // The lines up to the whole band: black, alpha 1.0.
    u8* px = p->work;
    for (u32 i = w * h; i < w * h16; ++i) {
        px[4 * i + 0] = px[4 * i + 1] = px[4 * i + 2] = 0;
        px[4 * i + 3] = 0x80;
    }
    frm->frame_no = p->frame_no++;
    return true;
}

// Decodes the next picture; false at the end of the video or on an error.
bool decode_next(mwply_player* p) {
    for (;;) {
        if (p->status != MWSFD_STAT_PLAYING) return false;
        if (p->vdec) {
            const int r = av_lib.avcodec_receive_frame(p->vdec, p->picture);
            if (r == 0) return true;
            if (r == AVERROR_EOF) return false;
            if (r != AVERROR(EAGAIN)) {
                fail(p, "a picture cannot be decoded (" + av_reason(r) + ")");
                return false;
            }
        }
        while (p->video_queue.empty() && demux_one(p)) {
        }
        if (p->status != MWSFD_STAT_PLAYING) return false;
        if (!p->vdec) return false;
        AVPacket* q = nullptr;
        if (!p->video_queue.empty()) {
            q = p->video_queue.front();
            p->video_queue.pop_front();
            p->video_queue_bytes -= size_t(q->size);
        } else if (p->decoder_flushed) {
            return false;
        } else {
            p->decoder_flushed = true;
        }
        const int r = av_lib.avcodec_send_packet(p->vdec, q);
        av_lib.av_packet_free(&q);
        if (r < 0 && r != AVERROR_EOF) {
            fail(p, "a picture cannot be decoded (" + av_reason(r) + ")");
            return false;
        }
    }
}

} // namespace

// The libraries are opened by the first movie started, not here: the game
// sets the player up at every boot, and most runs play no movie.
void mwPlyInitSfdFx(MwsfdInitPrm*, void*) {}

s32 mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* cprm, s32) {
    if (!cprm || cprm->max_width <= 0 || cprm->max_height <= 0 || cprm->max_width > 4096 ||
        cprm->max_height > 4096)
        return 0;
    return s32(u32(cprm->max_width) * round16(u32(cprm->max_height)) * 4) + MWPLY_READ_BUF_BYTES;
}

MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* cprm) {
    const s32 need = mwPlyCalcWorkCprmSfd(cprm, 1);
    if (need == 0 || !cprm->work || cprm->wksize < need) return nullptr;
    mwply_player* p = new mwply_player;
    p->work = cprm->work;
    p->work_size = cprm->wksize;
    p->max_width = cprm->max_width;
    p->max_height = cprm->max_height;
    return p;
}

void mwPlyDestroy(MWPLY ply) {
    if (!ply) return;
    close_stream(ply);
    delete ply;
}

void mwPlyStartFname(MWPLY p, const char* fname) {
    close_stream(p);
    p->status = MWSFD_STAT_PREP;
    p->why.clear();
    p->name = fname ? disc_path_shown(fname) : "(null)"; // named so in messages only
    if (!fname) {
        fail(p, "no file was named");
        return;
    }
    if (!disc_find_file(fname, &p->file)) {
        // What the disc holds there (nothing, a folder, a FIFO, a link), in
        // the disc's own words, as for every file of the disc: they name it
        // as the disc holds it, so the name the game asked for (its case
        // may differ) is not said beside it.
        fail(p, "");
        const std::string& why = disc_last_error();
        p->why = why.rfind('\'', 0) == 0 ? "a movie cannot be opened: " + why
                                         : "the movie " + p->name + " cannot be opened: " + why;
        return;
    }
    p->name = p->file.path; // (as the disc holds it, in every later message)
    p->from_disc = true;
    p->size = p->file.size;
    start(p);
}

void mwPlyStartMem(MWPLY p, const void* data, u64 size) {
    close_stream(p);
    p->status = MWSFD_STAT_PREP;
    p->why.clear();
    p->name = "(memory)";
    p->from_disc = false;
    p->mem.assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
    p->size = size;
    start(p);
}

void mwSfdStop(MWPLY p) {
    if (!p) return;
    close_stream(p);
    p->status = MWSFD_STAT_STOP;
}

s32 mwSfdGetStat(MWPLY p) {
    return p ? p->status : MWSFD_STAT_STOP;
}

void mwPlyGetCurFrm(MWPLY p, MwsfdFrmObj* frm) {
    *frm = MwsfdFrmObj{};
    if (p->status != MWSFD_STAT_PLAYING) return;
    const bool decoded = decode_next(p);
    tell_damage(p);
    if (!decoded) {
        if (p->status == MWSFD_STAT_PLAYING) {
            // The pictures have ended; the sound ends with them.
            movie_audio_stop(&p->audio);
            p->status = MWSFD_STAT_PLAYEND;
        }
        return;
    }
    if (convert(p, frm)) p->holding = true;
    av_lib.av_frame_unref(p->picture);
}

void mwPlyRelCurFrm(MWPLY p) {
    p->holding = false;
}

const std::string& mwply_last_error(MWPLY p) {
    return p->why;
}

u64 mwply_read_position(MWPLY p) {
    return p->pos;
}

void mwply_use_library_conversion(MWPLY p, bool on) {
    p->library_conversion = on;
}

void mwply_defer_conversion(MWPLY p, bool on) {
    p->defer_conversion = on;
}
