// The DVD emulation as the boot leaves it, over a disc a test describes: the
// arena, emulated ARAM and the system heap, DVDEmuInit, then the pack scan of
// the disc written into a temporary folder.
#pragma once
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "core/os/os.h"
#include "mkdisc/mkdisc.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace test_support {

class dvd_rig : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        AramEmuInit();
        aram_file_area_init();
        system_heap_init();
        DVDEmuInit();
    }
    void TearDown() override {
        disc_.reset();
        OSFreeArena();
    }

    // Writes desc as a folder, mounts it and scans its packs.
    void boot(const mkdisc_desc& desc) {
        std::string why;
        ASSERT_TRUE(mkdisc_write_tree(desc, dir_.path().string(), &why)) << why;
        mount_and_scan(dir_.path());
    }
    // Mounts a folder written by the test (or an image) and scans its packs.
    void mount_and_scan(const std::filesystem::path& path) {
        disc_.reset();
        disc_ = std::make_unique<mounted_disc>(path);
        ASSERT_TRUE(disc_->mounted());
        DVDEmuLoadPacks(work_.data(), DVD_PACK_BUFFER_SIZE);
    }

    // The file's place in the packs, or -1.
    static s32 entry_of(const char* path) { return DVDConvPToE(path, 1, nullptr, nullptr); }

    temp_dir dir_;
    std::unique_ptr<mounted_disc> disc_;
    std::vector<u8> work_ = std::vector<u8>(DVD_PACK_BUFFER_SIZE);
};

} // namespace test_support
