// FFmpeg's libraries, opened the first time a movie is played or written
// instead of linked. Linked, they pull in their whole dependency tree (a
// hundred and more libraries of other codecs, fonts and TLS), which every
// start of the game and of each test process paid for in relocation and page
// faults, and the leak checker in its scan at exit, though most runs never
// play a movie. The headers still give the types and macros; the calls go
// through the pointers of one record, looked up by name once.
//
// The libraries are never closed: what they hold stays theirs for the whole
// run, and a closed library's statics would be reported as leaks.
#pragma once
#include "platform/types.h"

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

enum : u8 {
    AV_LIB_UTIL = 0,
    AV_LIB_SWSCALE = 1,
    AV_LIB_CODEC = 2,
    AV_LIB_FORMAT = 3,
    AV_LIB_COUNT = 4,
};

// The functions the player, the writer and the tests call, each with the
// library that holds it.
#define AV_LIB_FUNCTIONS(X)                                                                        \
    X(AV_LIB_UTIL, av_log_set_level)                                                               \
    X(AV_LIB_UTIL, av_log_set_callback)                                                            \
    X(AV_LIB_UTIL, av_strerror)                                                                    \
    X(AV_LIB_UTIL, av_malloc)                                                                      \
    X(AV_LIB_UTIL, av_free)                                                                        \
    X(AV_LIB_UTIL, av_freep)                                                                       \
    X(AV_LIB_UTIL, av_frame_alloc)                                                                 \
    X(AV_LIB_UTIL, av_frame_free)                                                                  \
    X(AV_LIB_UTIL, av_frame_unref)                                                                 \
    X(AV_LIB_UTIL, av_frame_move_ref)                                                              \
    X(AV_LIB_UTIL, av_frame_get_buffer)                                                            \
    X(AV_LIB_UTIL, av_frame_make_writable)                                                         \
    X(AV_LIB_SWSCALE, sws_getContext)                                                              \
    X(AV_LIB_SWSCALE, sws_getCachedContext)                                                        \
    X(AV_LIB_SWSCALE, sws_freeContext)                                                             \
    X(AV_LIB_SWSCALE, sws_scale)                                                                   \
    X(AV_LIB_SWSCALE, sws_getCoefficients)                                                         \
    X(AV_LIB_SWSCALE, sws_getColorspaceDetails)                                                    \
    X(AV_LIB_SWSCALE, sws_setColorspaceDetails)                                                    \
    X(AV_LIB_CODEC, avcodec_find_decoder)                                                          \
    X(AV_LIB_CODEC, avcodec_find_encoder)                                                          \
    X(AV_LIB_CODEC, avcodec_alloc_context3)                                                        \
    X(AV_LIB_CODEC, avcodec_free_context)                                                          \
    X(AV_LIB_CODEC, avcodec_open2)                                                                 \
    X(AV_LIB_CODEC, avcodec_send_packet)                                                           \
    X(AV_LIB_CODEC, avcodec_receive_frame)                                                         \
    X(AV_LIB_CODEC, avcodec_send_frame)                                                            \
    X(AV_LIB_CODEC, avcodec_receive_packet)                                                        \
    X(AV_LIB_CODEC, av_packet_alloc)                                                               \
    X(AV_LIB_CODEC, av_packet_free)                                                                \
    X(AV_LIB_CODEC, av_packet_clone)                                                               \
    X(AV_LIB_CODEC, av_packet_unref)                                                               \
    X(AV_LIB_CODEC, av_new_packet)                                                                 \
    X(AV_LIB_FORMAT, avio_alloc_context)                                                           \
    X(AV_LIB_FORMAT, avio_context_free)                                                            \
    X(AV_LIB_FORMAT, avformat_alloc_context)                                                       \
    X(AV_LIB_FORMAT, av_find_input_format)                                                         \
    X(AV_LIB_FORMAT, avformat_open_input)                                                          \
    X(AV_LIB_FORMAT, avformat_close_input)                                                         \
    X(AV_LIB_FORMAT, av_read_frame)

enum : u8 {
    AV_LIB_UNTRIED = 0,
    AV_LIB_LOADED = 1,
    AV_LIB_MISSING = 2,
};

struct av_lib_record {
    u8 status;       // AV_LIB_UNTRIED until the first load
    std::string why; // the library and the loader's reason when missing
#define AV_LIB_MEMBER(lib, name) decltype(&::name) name;
    AV_LIB_FUNCTIONS(AV_LIB_MEMBER)
#undef AV_LIB_MEMBER
};

// The pointers are null until av_lib_load has answered true.
extern av_lib_record av_lib;

// Opens the four libraries and looks up every function the first time it is
// called; later calls answer the same. When a library or a function is
// missing the reason goes to stderr once and every call answers false. The
// libraries' own messages are silenced: the callers say what failed.
bool av_lib_load();

// The errors the libraries have reported (a damaged file they decoded on
// past): how many since the load, and the text of the latest. Their messages
// are otherwise not printed.
u32 av_lib_error_count();
std::string av_lib_latest_error_text();

// Forgets the outcome of the last load and the functions it found (the
// libraries stay open) so the next call loads again, then with codec_soname
// in place of libavcodec's when it is not null: how the tests stand for a
// machine without the libraries. Nothing made by the libraries may be alive.
void av_lib_reset_for_tests(const char* codec_soname);
