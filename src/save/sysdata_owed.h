// The bookkeeping behind sysdata_save_owed, for the image's gather and for
// tests.
#pragma once

// The image just gathered holds every record committed so far.
void sysdata_owed_gathered();
// Nothing owed: a new run's start, or a test's.
void sysdata_owed_reset();
