// Draw synchronisation and frame pacing: for now the vertical-blank handler
// that counts retraces, and its installation.
#pragma once
#include "platform/types.h"

// Interrupt cause 2: calls the per-retrace callback, counts the retrace.
s32 GsVBlankHandler(s32 cause);
// Hooks the handler to the retrace interrupt.
void GsInstallVBlankHandler();
