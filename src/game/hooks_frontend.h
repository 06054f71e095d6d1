// The front end's hooks: the save image's copy steps and the selection
// module's draw.
#pragma once

void hooks_frontend_install();
