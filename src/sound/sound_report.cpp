/*
 * Formats a report into the single shared record, replacing the previous one and cutting long text
 * to the buffer sizes, while the count keeps rising.
 */
#include "sound/sound_report.h"

#include <cstdarg>
#include <cstdio>

sound_report_record sound_report_last;

void sound_report(s32 kind, const char* where, const char* format, ...) {
    sound_report_last.kind = kind;
    std::snprintf(sound_report_last.where, sizeof sound_report_last.where, "%s", where);
    va_list args;
    va_start(args, format);
    std::vsnprintf(sound_report_last.message, sizeof sound_report_last.message, format, args);
    va_end(args);
    ++sound_report_last.count;
}
