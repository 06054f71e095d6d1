// Effect kind 19: a tumbling body with simple physics of its own, damped
// against a direction in its own frame. The ending installs it for its
// duration and removes it afterwards.
#pragma once
#include "platform/types.h"

struct effect_entry;

void effect19_install();
void effect19_remove();
void effect19_init(effect_entry* e);
void effect19_main(effect_entry* e);
void effect19_draw(effect_entry* e);
