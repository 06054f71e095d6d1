/*
 * Turns 16-bit PCM into ADX files, decodes them back, packs entries into an ACX archive and reads
 * WAV input. adx_encode checks the source, pads the front so a loop starts on a block boundary,
 * encodes block by block, then joins header, data and end block. Each channel's prediction history
 * runs from block to block, so blocks must be encoded and decoded in file order. A looped sound
 * repeats its encoded body until the history at the loop's end equals the one at its start. The
 * ADX and ACX fields are big-endian, while the WAV reader takes little-endian ones.
 */
#include "adx/adx_writer.h"

#include "platform/sound/adx/adx.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Writes in place, high byte first, so v must already reach at + 2 bytes. Bits of x above the low
// 16 are dropped.
void put_u16(std::vector<u8>& v, size_t at, u32 x) {
    v[at] = u8(x >> 8);
    v[at + 1] = u8(x);
}

void put_u32(std::vector<u8>& v, size_t at, u32 x) {
    put_u16(v, at, x >> 16);
    put_u16(v, at + 2, x & 0xffff);
}

s32 clamp16(s32 v) {
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}

// One block of one channel, closed-loop: every nibble is chosen against the
// prediction from the samples as the decoder will have them. Of a few
// scales around the one that covers the largest residual, the one with the
// least error is kept.
void encode_block(const s32* x, s32 c1, s32 c2, adx_history* hist, u8* out) {
    // This first pass only estimates the residual, predicting from the source samples because the
    // decoded ones depend on a scale not chosen yet. The coefficients have 12 fraction bits: c1 =
    // 4096 with c2 = 0 predicts the previous sample unchanged.
    s32 peak = 0;
    {
        s32 s1 = hist->s1, s2 = hist->s2;
        for (u32 i = 0; i < ADX_BLOCK_SAMPLES; ++i) {
            const s32 r = x[i] - ((c1 * s1 + c2 * s2) >> 12);
            peak = std::max(peak, std::abs(r));
            s2 = s1;
            s1 = x[i];
        }
    }
    // Divides by 7, the largest positive nibble, rounding up so the peak fits: a peak of 700 gives
    // 100. The floor of 1 keeps silence from dividing by zero below.
    const s32 base = std::max(1, (peak + 6) / 7);
    u8 best[ADX_BLOCK_BYTES] = {};
    adx_history best_hist;
    s64 best_err = -1;
    for (s32 step = 0; step < 6; ++step) {
        // Tries four to nine sixths of base: 100 gives 66, 83, 100, 116, 133 and 150. A smaller
        // scale clips the peak but follows quiet samples more closely. The cap of 0x7fff keeps the
        // top bit of the stored scale clear.
        const s32 scale = std::min(0x7fff, std::max(1, base * (4 + step) / 6));
        u8 block[ADX_BLOCK_BYTES] = {};
        block[0] = u8(scale >> 8);
        block[1] = u8(scale);
        s32 s1 = hist->s1, s2 = hist->s2;
        s64 err = 0;
        for (u32 i = 0; i < ADX_BLOCK_SAMPLES; ++i) {
            const s32 p = (c1 * s1 + c2 * s2) >> 12;
            const s32 d = x[i] - p;
            // Rounds to the nearest step on both sides of zero, since plain division would
            // truncate: d = -250 at scale 100 gives -3.
            s32 n = d >= 0 ? (d + scale / 2) / scale : -((-d + scale / 2) / scale);
            n = std::clamp(n, -8, 7);
            const s32 s = clamp16(n * scale + p);
            err += s64(s - x[i]) * (s - x[i]);
            // Even samples take the high half of the byte. The mask keeps the low four bits of a
            // negative nibble, so -3 is stored as 13.
            block[2 + i / 2] |= u8((n & 15) << (i & 1 ? 0 : 4));
            // The decoded value s, not x[i], becomes the history, so rounding errors are corrected
            // by later nibbles instead of piling up.
            s2 = s1;
            s1 = s;
        }
        // A negative best_err means nothing has been tried yet. On a tie the earlier, smaller
        // scale stays, and the history kept is the one belonging to the kept block.
        if (best_err < 0 || err < best_err) {
            best_err = err;
            std::memcpy(best, block, sizeof best);
            best_hist = {s1, s2};
        }
    }
    std::memcpy(out, best, sizeof best);
    *hist = best_hist;
}

// Blocks of frames [from, to) (to - from whole blocks, or the sound's last
// part padded with zeros), channels interleaved block by block.
void encode_range(const std::vector<s16>& pcm, u32 channels, u32 from, u32 to, s32 c1, s32 c2,
                  adx_history* hist, std::vector<u8>* out) {
    const u32 frames = u32(pcm.size() / channels);
    for (u32 b = from; b < to; b += ADX_BLOCK_SAMPLES) {
        for (u32 ch = 0; ch < channels; ++ch) {
            s32 x[ADX_BLOCK_SAMPLES];
            for (u32 i = 0; i < ADX_BLOCK_SAMPLES; ++i)
                x[i] = b + i < frames ? pcm[size_t(b + i) * channels + ch] : 0;
            u8 block[ADX_BLOCK_BYTES];
            // Each channel advances its own history, and the caller's array is left at the state
            // after the last block, ready for the next range.
            encode_block(x, c1, c2, &hist[ch], block);
            out->insert(out->end(), block, block + ADX_BLOCK_BYTES);
        }
    }
}

// The history a run of blocks ends with, decoded from hist.
void decode_range(const std::vector<u8>& blocks, u32 channels, s32 c1, s32 c2, adx_history* hist) {
    s16 out[ADX_BLOCK_SAMPLES];
    // The block number modulo channels picks the history, so blocks must begin with channel 0. The
    // samples are thrown away.
    for (size_t at = 0; at < blocks.size(); at += ADX_BLOCK_BYTES)
        adx_decode_block(&blocks[at], c1, c2, &hist[(at / ADX_BLOCK_BYTES) % channels], out);
}

bool same_history(const adx_history* a, const adx_history* b, u32 channels) {
    for (u32 c = 0; c < channels; ++c)
        if (a[c].s1 != b[c].s1 || a[c].s2 != b[c].s2) return false;
    return true;
}

// Returns false so that callers can report and leave in one statement; why may be null.
bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

} // namespace

std::vector<u8> adx_header_bytes(u32 channels, u32 rate, u32 samples, u32 cutoff, bool looped,
                                 u32 loop_start, u32 loop_end, u32 data_offset, u32 version) {
    std::vector<u8> h(data_offset, 0);
    put_u16(h, 0, 0x8000);
    // Counts from the end of this four-byte prefix to the first data byte.
    put_u16(h, 2, data_offset - 4);
    h[4] = 3;
    h[5] = ADX_BLOCK_BYTES;
    h[6] = 4;
    h[7] = u8(channels);
    put_u32(h, 8, rate);
    put_u32(h, 12, samples);
    put_u16(h, 16, cutoff);
    h[18] = u8(version);
    const u32 at = version == 4 ? 0x24 : 0x18;
    // The 26 bytes are the five loop words plus the six-byte mark that ends the header. If they do
    // not fit, the loop is left out without an error.
    if (looped && data_offset >= at + 26) {
        const u32 frame_bytes = ADX_BLOCK_BYTES * channels;
        if (version == 3) put_u16(h, 0x16, 1);
        put_u32(h, at, 1);
        put_u32(h, at + 4, loop_start);
        put_u32(h, at + 8, data_offset + loop_start / ADX_BLOCK_SAMPLES * frame_bytes);
        put_u32(h, at + 12, loop_end);
        // The end offset rounds up to a whole block where the start rounds down: with 32-sample
        // blocks, a loop end of 100 counts as 4 blocks.
        put_u32(h, at + 16,
                data_offset + (loop_end + ADX_BLOCK_SAMPLES - 1) / ADX_BLOCK_SAMPLES * frame_bytes);
    }
    std::memcpy(&h[data_offset - 6], "(c)CRI", 6);
    return h;
}

std::vector<u8> adx_block_bytes(u16 scale, const s8 nibbles[32]) {
    std::vector<u8> b(ADX_BLOCK_BYTES, 0);
    put_u16(b, 0, scale);
    for (u32 i = 0; i < ADX_BLOCK_SAMPLES; ++i)
        b[2 + i / 2] |= u8((nibbles[i] & 15) << (i & 1 ? 0 : 4));
    return b;
}

std::vector<u8> adx_end_block() {
    std::vector<u8> b(ADX_BLOCK_BYTES, 0);
    // encode_block never stores a scale above 0x7fff, so no block it makes can begin with this
    // value. The next field counts the bytes left after it.
    put_u16(b, 0, 0x8001);
    put_u16(b, 2, ADX_BLOCK_BYTES - 4);
    return b;
}

// Neither out nor layout is touched until everything has succeeded, so a failed call leaves the
// caller's values as they were.
bool adx_encode(const adx_source& src, std::vector<u8>* out, adx_layout* layout, std::string* why) {
    const u32 ch = src.channels;
    if (ch != 1 && ch != 2) return fail(why, "an ADX file has 1 or 2 channels");
    if (src.rate < ADX_RATE_MIN || src.rate > ADX_RATE_MAX)
        return fail(why, "sample rate " + std::to_string(src.rate) + " out of range");
    if (src.pcm.empty() || src.pcm.size() % ch) return fail(why, "no whole frames to write");
    const u32 frames = u32(src.pcm.size() / ch);
    if (src.looped) {
        // loop_end is exclusive and may equal the frame count, in which case nothing follows the
        // loop.
        if (src.loop_start >= src.loop_end || src.loop_end > frames)
            return fail(why, "the loop lies outside the sound");
        if ((src.loop_end - src.loop_start) % ADX_BLOCK_SAMPLES)
            return fail(why, "a loop body must be whole blocks of 32 frames");
    }
    s32 c1, c2;
    adx_coefficients(src.cutoff, src.rate, &c1, &c2);

    // Silence in front puts the loop start on a block boundary.
    const u32 lead = src.looped ? (ADX_BLOCK_SAMPLES - src.loop_start % ADX_BLOCK_SAMPLES) %
                                      ADX_BLOCK_SAMPLES
                                : 0;
    std::vector<s16> pcm(size_t(lead) * ch, 0);
    pcm.insert(pcm.end(), src.pcm.begin(), src.pcm.end());
    const u32 total = frames + lead;

    adx_history hist[2];
    std::vector<u8> data;
    adx_layout l;
    l.lead = lead;
    l.samples = total;
    if (!src.looped) {
        encode_range(pcm, ch, 0, total, c1, c2, hist, &data);
    } else {
        const u32 ls = src.loop_start + lead, le = src.loop_end + lead;
        encode_range(pcm, ch, 0, ls, c1, c2, hist, &data);
        // The body encoded for the history it ends with: re-encoded from its
        // own end until it ends where it began (from the intro's end first).
        adx_history begin[2] = {hist[0], hist[1]};
        std::vector<u8> body;
        for (u32 round = 0;; ++round) {
            adx_history end[2] = {begin[0], begin[1]};
            body.clear();
            encode_range(pcm, ch, ls, le, c1, c2, end, &body);
            // After five encodings the last body is kept even if its end still differs from its
            // beginning; the search below copes with that.
            if (same_history(end, begin, ch) || round == 4) break;
            begin[0] = end[0];
            begin[1] = end[1];
        }
        // From the intro's end, decoding the body again and again comes to a
        // history it has had before: a run of p passes that the body gives
        // back unchanged (p is usually 1, a few where rounding goes round in
        // a cycle). The passes before that run go in front of the loop, and
        // the loop holds the run: its start then sees the very history its
        // end leaves.
        std::vector<std::array<adx_history, 2>> seen;
        {
            std::array<adx_history, 2> entry{};
            decode_range(data, ch, c1, c2, entry.data());
            seen.push_back(entry);
        }
        u32 copies = 0, period = 0;
        while (!period) {
            if (seen.size() > 64) return fail(why, "the loop does not settle");
            std::array<adx_history, 2> next = seen.back();
            decode_range(body, ch, c1, c2, next.data());
            // If the histories so far are A, B, C and the next is B again, copies is 1 and period
            // is 2: one pass goes before the loop and two inside it.
            for (size_t i = 0; i < seen.size(); ++i) {
                if (!same_history(seen[i].data(), next.data(), ch)) continue;
                copies = u32(i);
                period = u32(seen.size() - i);
                break;
            }
            seen.push_back(next);
        }
        for (u32 k = 0; k < copies + period; ++k)
            data.insert(data.end(), body.begin(), body.end());
        const u32 body_frames = le - ls;
        l.loop_start = ls + copies * body_frames;
        l.loop_end = l.loop_start + period * body_frames;
        // total already counts the body once, hence the minus one.
        l.samples = total + (copies + period - 1) * body_frames;
        // The passes written end with the history the loop began with, so the part after the loop
        // must be encoded from that one.
        adx_history entry[2] = {seen[copies][0], seen[copies][1]};
        adx_history tail[2] = {entry[0], entry[1]};
        encode_range(pcm, ch, le, total, c1, c2, tail, &data);
    }
    const bool looped = src.looped;
    std::vector<u8> file =
        adx_header_bytes(ch, src.rate, l.samples, src.cutoff, looped, l.loop_start, l.loop_end);
    file.insert(file.end(), data.begin(), data.end());
    const std::vector<u8> end = adx_end_block();
    file.insert(file.end(), end.begin(), end.end());
    *out = std::move(file);
    if (layout) *layout = l;
    return true;
}

std::vector<u8> acx_build(const std::vector<std::vector<u8>>& entries) {
    std::vector<u8> out(ACX_HEAD_BYTES + entries.size() * 8, 0);
    put_u32(out, 4, u32(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        // Padding goes before an entry, so one ending at byte 29 is followed by the next at 32.
        // The table stores the size without padding, and nothing is added after the last entry.
        while (out.size() % 4)
            out.push_back(0);
        put_u32(out, ACX_HEAD_BYTES + i * 8, u32(out.size()));
        put_u32(out, ACX_HEAD_BYTES + i * 8 + 4, u32(entries[i].size()));
        out.insert(out.end(), entries[i].begin(), entries[i].end());
    }
    return out;
}

// A bad header leaves pcm alone. If a block fails later, pcm keeps its full size, with the frames
// not reached still zero.
bool adx_decode_all(const std::vector<u8>& file, std::vector<s16>* pcm, std::string* why) {
    adx_header h;
    if (!adx_header_parse("adx", file.data(), u32(std::min<size_t>(file.size(), 0xffffffffu)),
                          file.size(), &h, why))
        return false;
    pcm->assign(size_t(h.samples) * h.channels, 0);
    adx_history hist[2];
    s16 out[ADX_BLOCK_SAMPLES];
    for (u32 b = 0; b * ADX_BLOCK_SAMPLES < h.samples; ++b) {
        for (u32 c = 0; c < h.channels; ++c) {
            if (!adx_decode_block(&file[adx_block_offset(h, b, c)], h.coef1, h.coef2, &hist[c],
                                  out))
                return fail(why, "the data ends early");
            // The last block may hold more samples than the header counts; the surplus is dropped.
            for (u32 i = 0; i < ADX_BLOCK_SAMPLES && b * ADX_BLOCK_SAMPLES + i < h.samples; ++i)
                (*pcm)[size_t(b * ADX_BLOCK_SAMPLES + i) * h.channels + c] = out[i];
        }
    }
    return true;
}

namespace {

u32 le(const std::vector<u8>& b, size_t at, int n) {
    u32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

} // namespace

// The "fmt " and "data" chunks of a RIFF WAVE file.
bool adx_read_wav(const std::vector<u8>& b, adx_source* src, std::string* why) {
    if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) || std::memcmp(&b[8], "WAVE", 4))
        return *why = "not a WAV file", false;
    bool have_fmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const u32 size = le(b, at + 4, 4);
        const size_t body = at + 8;
        // The loop condition guarantees body is within the file, so the subtraction cannot wrap,
        // and a huge size is caught without overflowing a sum.
        if (size > b.size() - body) return *why = "a chunk runs past the file", false;
        if (!std::memcmp(&b[at], "fmt ", 4) && size >= 16) {
            if (le(b, body, 2) != 1 || le(b, body + 14, 2) != 16)
                return *why = "not 16-bit PCM", false;
            src->channels = le(b, body + 2, 2);
            src->rate = le(b, body + 4, 4);
            have_fmt = true;
        } else if (!std::memcmp(&b[at], "data", 4)) {
            if (!have_fmt) return *why = "the data comes before the format", false;
            // An odd last byte is dropped.
            src->pcm.resize(size / 2);
            for (size_t i = 0; i < src->pcm.size(); ++i)
                src->pcm[i] = s16(le(b, body + 2 * i, 2));
            return true;
        }
        // RIFF chunks are padded to an even length, and the size field does not count the pad
        // byte.
        at = body + size + (size & 1);
    }
    return *why = "no data chunk", false;
}

