// The attract movie, at the path the 60-Hz display reads and in the "25fps"
// folder the 50-Hz display reads; the game runs at 25 pictures a second
// either way, so both are the same movie.
#include "mkdisc/mkdisc_movie.h"
#include "sfd/sfd_demo.h"

#include <cstdio>
#include <cstdlib>

void mkdisc_add_movie_content(mkdisc_desc* desc) {
    // Made once a process: the tests that write the demo disc more than once
    // pay for the encode once.
    static const std::vector<u8> movie = [] {
        std::vector<u8> bytes;
        std::string why;
        if (!sfd_demo_movie(&bytes, &why)) {
            std::fprintf(stderr, "mkdisc: the attract movie: %s\n", why.c_str());
            std::exit(1);
        }
        return bytes;
    }();
    desc->loose.push_back({"KOVIR/data/movies/movie_de.sfd", movie});
    desc->loose.push_back({"KOVIR/data/movies/25fps/movie_de.sfd", movie});
}
