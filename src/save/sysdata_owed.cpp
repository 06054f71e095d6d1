// What the card is owed: records committed since the system file was last
// written. Counted, not flagged, so that a save gathered before a record was
// committed (and still writing as it was) does not count as holding it.
#include "save/sysdata.h"
#include "save/sysdata_owed.h"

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

void sysdata_written() {
    written = gathered;
}

void sysdata_owed_reset() {
    owed = gathered = written = 0;
}
