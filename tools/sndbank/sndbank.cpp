/*
 * Packs mono sounds into a header and a data block for the effect server, and writes the text that
 * maps sound ids to samples. sndbank_write checks and encodes the sounds in order, gathering their
 * entries aside, and fills the header last because it holds the final data size. ADPCM sounds take
 * a detour through a complete ADX file, from which adpcm_blocks keeps the data alone.
 */
#include "sndbank/sndbank.h"

#include "adx/adx_writer.h"
#include "platform/sound/adx/adx.h"

namespace {

void put_u16(std::vector<u8>* out, u32 v) {
    out->push_back(u8(v));
    out->push_back(u8(v >> 8));
}

void put_u32(std::vector<u8>* out, u32 v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

// The ADPCM blocks of a mono sound: the data blocks of an ADX file of it,
// without the header and the end block. The server predicts with the same
// 500 Hz coefficients the writer uses.
bool adpcm_blocks(const sndbank_source& s, std::vector<u8>* out, std::string* why) {
    adx_source src;
    src.rate = s.rate;
    src.channels = 1;
    src.pcm = s.pcm;
    std::vector<u8> file;
    adx_layout layout;
    if (!adx_encode(src, &file, &layout, why)) return false;
    // The file just made is parsed again to learn where its data begins and how long it is, rather
    // than assuming a header size.
    adx_header head;
    if (!adx_header_parse("bank sound", file.data(), u32(file.size()), file.size(), &head, why))
        return false;
    const u64 bytes = adx_data_bytes(head);
    out->assign(file.begin() + head.data_offset, file.begin() + head.data_offset + bytes);
    return true;
}

} // namespace

bool sndbank_write(const std::vector<sndbank_source>& sounds, std::vector<u8>* hd,
                   std::vector<u8>* bd, std::string* why) {
    if (sounds.empty() || sounds.size() > SNDBANK_SOUNDS_MAX)
        return *why = "a bank holds 1 to 4096 sounds", false;
    hd->clear();
    bd->clear();
    std::vector<u8> entries;
    for (size_t i = 0; i < sounds.size(); ++i) {
        const sndbank_source& s = sounds[i];
        const std::string at = "sound " + std::to_string(i) + ": ";
        if (s.pcm.empty()) return *why = at + "no samples", false;
        if (s.rate < SNDBANK_RATE_MIN || s.rate > SNDBANK_RATE_MAX)
            return *why = at + "rate not 4000 to 48000", false;
        if (s.volume > 127) return *why = at + "volume above 127", false;
        if (s.encoding > SNDBANK_ADPCM) return *why = at + "unknown encoding", false;
        // SNDBANK_NO_LOOP is tested first, since as a sample number it would lie past the end.
        // ADPCM is decoded block by block, so its loop can't start inside one.
        if (s.loop_start != SNDBANK_NO_LOOP &&
            (s.loop_start >= s.pcm.size() ||
             (s.encoding == SNDBANK_ADPCM && s.loop_start % ADX_BLOCK_SAMPLES)))
            return *why = at + "loop start past the end or off a block boundary", false;
        std::vector<u8> data;
        if (s.encoding == SNDBANK_PCM16) {
            for (s16 v : s.pcm)
                put_u16(&data, u16(v));
        } else if (!adpcm_blocks(s, &data, why)) {
            *why = at + *why;
            return false;
        }
        // Each sound on a 16-byte boundary, as sound memory likes its blocks.
        while (bd->size() % 16)
            bd->push_back(0);
        // The offset is taken after the padding, while the length leaves padding out: after a
        // first sound of 100 bytes the second starts at 112.
        put_u32(&entries, u32(bd->size()));
        put_u32(&entries, u32(data.size()));
        put_u32(&entries, s.rate);
        put_u32(&entries, u32(s.pcm.size()));
        put_u32(&entries, s.loop_start);
        entries.push_back(s.encoding);
        entries.push_back(s.volume);
        put_u16(&entries, 0);
        bd->insert(bd->end(), data.begin(), data.end());
    }
    put_u32(hd, SNDBANK_MAGIC);
    put_u16(hd, SNDBANK_VERSION);
    put_u16(hd, u32(sounds.size()));
    put_u32(hd, u32(bd->size()));
    put_u32(hd, 0);
    hd->insert(hd->end(), entries.begin(), entries.end());
    return true;
}

// Lines are written in the order given, unchecked. A unit of 20 ids from 3000 whose id 3006 is the
// first collection sample reads "unit 20 3000", then "mxm 6 0 1 0".
std::string sndbank_script(s32 count, s32 base, const std::vector<sndbank_script_line>& lines) {
    std::string text = "// sound bank\nunit " + std::to_string(count) + " " +
                       std::to_string(base) + "\n";
    for (const sndbank_script_line& l : lines)
        text += "mxm " + std::to_string(l.index) + " " + std::to_string(l.a) + " " +
                std::to_string(l.b) + " " + std::to_string(l.flag) + "\n";
    return text;
}
