// Stage loading.
#pragma once

// Frees the background and everything the loaded stage holds.
void free_stage();
