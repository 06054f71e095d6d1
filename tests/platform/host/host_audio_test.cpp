// The WAV output: a header whose sizes always claim only what the file
// holds, rewritten each second and at the end, and a path that cannot be
// written refused naming it.
#include "platform/host/host_audio.h"

#include "support/test_support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

std::vector<u8> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

u32 le32(const std::vector<u8>& b, size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

TEST(HostAudioWav, SizesFollowEverySecondAndTheEnd) {
    test_support::temp_dir dir;
    const std::string path = (dir / "out.wav").string();
    std::string why;
    ASSERT_TRUE(host_audio_open_wav(path, &why)) << why;
    EXPECT_TRUE(host_audio_wanted());
    std::vector<s16> block(960 * 2);
    // (retraces written, data bytes the header claims while the file is open)
    const struct {
        u32 retraces;
        u32 claimed;
    } steps[] = {{1, 0}, {49, 0}, {50, 48000 * 4}, {99, 48000 * 4}, {100, 96000 * 4}};
    u32 written = 0;
    for (const auto& s : steps) {
        for (; written < s.retraces; ++written) {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = s16(written * 7 + i);
            host_audio_write(block.data(), 960);
        }
        const std::vector<u8> f = read_bytes(path);
        ASSERT_GE(f.size(), 44u);
        EXPECT_EQ(le32(f, 40), s.claimed) << s.retraces;
        EXPECT_EQ(le32(f, 4), 36 + s.claimed) << s.retraces;
        EXPECT_GE(f.size(), 44u + s.claimed) << s.retraces;
    }
    for (int i = 0; i < 3; ++i)
        host_audio_write(block.data(), 960);
    host_audio_close();
    EXPECT_FALSE(host_audio_wanted());
    const std::vector<u8> f = read_bytes(path);
    ASSERT_EQ(f.size(), 44u + 103u * 960 * 4);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(f, 24), 48000u);
    EXPECT_EQ(f[22], 2);  // channels
    EXPECT_EQ(f[34], 16); // bits
    EXPECT_EQ(le32(f, 40), 103u * 960 * 4);
    // The first frame of the second retrace, as written.
    EXPECT_EQ(s16(f[44 + 960 * 4] | f[45 + 960 * 4] << 8), s16(7));
}

TEST(HostAudioWav, AnUnwritablePathIsRefusedNamingIt) {
    test_support::temp_dir dir;
    const std::string path = (dir / "no/such/folder/out.wav").string();
    std::string why;
    EXPECT_FALSE(host_audio_open_wav(path, &why));
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_FALSE(host_audio_wanted());
}

} // namespace
