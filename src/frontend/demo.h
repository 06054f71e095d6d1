// The attract demo.
#pragma once

void demo_exit();
