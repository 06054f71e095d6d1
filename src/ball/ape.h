// The characters (apes).
#pragma once

// Frees every registered character (64 slots).
void ape_free_all();
