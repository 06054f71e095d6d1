// What the card is owed: records committed since the system file was last
// written. Counted, not flagged, so that a save gathered before a record was
// committed (and still writing as it was) does not count as holding it.
// Beside the records, any change to the image since the card last took it.
#include "save/sysdata.h"
#include "save/sysdata_owed.h"

#include <cstring>

namespace {

u32 owed;     // records committed
u32 gathered; // of them, in the image last gathered
u32 written;  // of them, on the card

} // namespace

void sysdata_owe_save() {
    ++owed;
}

bool sysdata_save_owed() {
    return owed != written;
}

void sysdata_owed_gathered() {
    gathered = owed;
}

void sysdata_written(const u8* image) {
    written = gathered;
    std::memcpy(sysdata_saved, image, SYSDATA_SIZE);
    sysdata_present[0] = sysdata_present[1] = 1;
}

bool sysdata_card_behind() {
    if (sysdata_save_owed()) return true;
    // Only a card the game has taken as its own (its system data loaded, or
    // written by the game) is compared: a card not yet read, or one whose
    // save the player chose not to make, keeps what it holds.
    if (!sysdata_present[0]) return false;
    sysdata_gather();
    return sysdata_changed() != 0;
}

void sysdata_owed_reset() {
    owed = gathered = written = 0;
}
