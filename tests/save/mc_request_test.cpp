// The card command and request layers over the card library, on a card
// folder made for each test.
#include "platform/memcard/mc_lib.h"
#include "save/mc_request.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Mounts a card library root in a temporary folder and drives the request layer by hand: a test
// posts one request, ticks it with updates(), then reads the status and result. SetUp uses up the
// new card's -1 answer, so a test's own first request doesn't meet it.
class CardLayers : public ::testing::Test {
  protected:
    void SetUp() override {
        mc_lib_mount_root(root.path().string());
        r = mc_req();
        mc_req_reset(r);
        // The card came in: the first card information answers -1.
        mc_req_card_info(r);
        updates();
        mc_req_reset(r);
    }
    void TearDown() override {
        mc_req_reset(r);
        mc_lib_unmount_all();
    }
    // Updates until the request ends; the number it took.
    int updates() {
        for (int n = 1; n <= 100; ++n) {
            mc_req_update(r);
            if (mc_req_status(r) != 1) return n;
        }
        return -1;
    }
    // Destroyed only after TearDown, so the card is unmounted before its folder object goes.
    test_support::temp_dir root;
    mc_card_request* r = nullptr;
};

TEST_F(CardLayers, RequestsTakeTheirNumberOfTicks) {
    mc_req_mkdir(r, "KOVIR-A");
    EXPECT_EQ(updates(), 4);
    EXPECT_EQ(mc_req_status(r), 0);
    std::vector<u8> data(20000, 0x42), back(20000, 0);
    mc_req_write_file(r, "KOVIR-A/data", data.data(), 0, u32(data.size()));
    EXPECT_EQ(updates(), 10);
    mc_req_read_file(r, "KOVIR-A/data", back.data(), 0, u32(back.size()));
    EXPECT_EQ(updates(), 8);
    EXPECT_EQ(back, data);
    mc_dir_entry table[8];
    s32 count = -1;
    mc_req_get_dir(r, "KOVIR-A/*", 8, table, &count);
    EXPECT_EQ(updates(), 4);
    // One file was written, yet the listing counts 3, so the count is not the number of files.
    EXPECT_EQ(count, 3);
    s32 free_entries = -1;
    mc_req_free_entries(r, "KOVIR-A", &free_entries);
    EXPECT_EQ(updates(), 4);
    EXPECT_EQ(free_entries, 1);
    mc_req_card_info(r);
    EXPECT_EQ(updates(), 4);
    EXPECT_EQ(mc_req_card_type(r), MC_TYPE_CARD);
    EXPECT_EQ(mc_req_card_formatted(r), 1);
    // 20000 bytes round up to 20 units of 1024, and 8192 - 2 - 20 leaves 8170.
    EXPECT_EQ(mc_req_card_free(r), 8192 - 2 - 20);
}

TEST_F(CardLayers, ASecondPostWhileOneRunsIsIgnored) {
    mc_req_mkdir(r, "KOVIR-A");
    mc_req_update(r);
    mc_req_mkdir(r, "KOVIR-B");
    mc_req_delete(r, "KOVIR-A");
    // One update was already made, so 1 + 3 is the usual four: the ignored posts neither restart
    // nor lengthen the running request.
    EXPECT_EQ(updates(), 3);
    mc_dir_entry table[8];
    s32 count = -1;
    mc_req_get_dir(r, "/*", 8, table, &count);
    updates();
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(table[0].name, "KOVIR-A");
}

TEST_F(CardLayers, AFailedRequestStaysFailedUntilReset) {
    std::vector<u8> data(10, 1);
    mc_req_write_file(r, "KOVIR-NONE/data", data.data(), 0, 10); // the open fails
    updates();
    EXPECT_EQ(mc_req_status(r), -1);
    EXPECT_EQ(mc_req_result(r), -4);
    mc_req_mkdir(r, "KOVIR-A");
    // Six updates are more than the four a mkdir needs, so a request that had been accepted would
    // have ended by now.
    for (int i = 0; i < 6; ++i)
        mc_req_update(r);
    EXPECT_EQ(mc_req_status(r), -1);
    mc_req_reset(r);
    EXPECT_EQ(mc_req_status(r), 0);
    EXPECT_EQ(mc_req_result(r), 0);
    mc_req_mkdir(r, "KOVIR-A");
    EXPECT_EQ(updates(), 4);
    EXPECT_EQ(mc_req_status(r), 0);
}

TEST_F(CardLayers, AFullCardAndAnUnknownErrorAsTheGameSeesThem) {
    mc_lib_inject_error(0, MC_ERR_FULL);
    std::vector<u8> data(10, 1);
    mc_req_write_file(r, "KOVIR-A/data", data.data(), 0, 10);
    updates();
    EXPECT_EQ(mc_req_status(r), -1);
    // The folder was never made, which alone would give -4; the injected error decides the result
    // instead.
    EXPECT_EQ(mc_req_result(r), -9);
    mc_req_reset(r);
    // -8 is no error for the game, though the request failed.
    mc_lib_inject_error(0, -8);
    mc_req_mkdir(r, "KOVIR-A");
    updates();
    EXPECT_EQ(mc_req_status(r), -1);
    EXPECT_EQ(mc_req_result(r), 0);
    mc_lib_inject_error(0, 0);
}

TEST_F(CardLayers, TheResultMap) {
    // Only -5 depends on the card type: type 2 keeps -5, while types 1 and 0 give -3. Zero and
    // positive codes map to -128.
    const struct {
        s32 error, type, result;
        u8 changed;
    } table[] = {
        {-1, 2, -1, 1},   {-2, 2, 1, 0},   {-3, 2, -9, 0},  {-4, 2, -4, 0},   {-5, 2, -5, 0},
        {-5, 1, -3, 0},   {-5, 0, -3, 0},  {-6, 2, -9, 0},  {-7, 2, -128, 0}, {-8, 2, 0, 0},
        {-9, 2, -128, 0}, {0, 2, -128, 0}, {5, 2, -128, 0}, {-10, 2, -3, 0},  {-200, 2, -3, 0},
    };
    for (const auto& row : table) {
        // Cleared for each row, so the 1 set by the -1 row can't be mistaken for a later row's.
        r->card_changed = 0;
        r->command->card_type = row.type;
        mc_result_map(r, row.error);
        EXPECT_EQ(r->result, row.result) << row.error << " type " << row.type;
        EXPECT_EQ(r->card_changed, row.changed) << row.error;
    }
    r->result = 0;
}

TEST_F(CardLayers, ThePulledCardFailsTheRequestAsNoCard) {
    mc_lib_pull(0);
    mc_req_card_info(r);
    updates();
    EXPECT_EQ(mc_req_status(r), -1);
    EXPECT_EQ(mc_req_result(r), -3);
    mc_req_reset(r);
    mc_lib_insert(0);
    mc_req_card_info(r);
    updates();
    // Putting the card back makes the next card information answer -1 again, as in SetUp.
    EXPECT_EQ(mc_req_result(r), -1);
    EXPECT_EQ(r->card_changed, 1);
}

} // namespace
