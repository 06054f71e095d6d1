// The attract movie on the demo disc (mkdisc_movie.cpp).
#pragma once
#include "mkdisc/mkdisc.h"

void mkdisc_add_movie_content(mkdisc_desc* desc);
