/*
 * Sets two glibc heap controls and gathers memory figures from two sources: the kernel's status
 * text for the whole process, and mallinfo2 for the heap alone.
 */
#include "platform/host/host_memory.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The kB after a field name ("VmRSS:") of the process's status.
s64 status_kb(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    s64 kb = -1;
    const size_t n = std::strlen(field);
    // atoll skips the blanks after the field name and stops at the unit; with no matching line, kb
    // stays -1.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kb = std::atoll(line + n);
    std::fclose(f);
    return kb;
}

} // namespace

void host_memory_setup() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void host_memory_trim() {
    malloc_trim(0);
}

host_memory_figures host_memory_measure() {
    host_memory_figures m;
    m.resident_kb = status_kb("VmRSS:");
    m.peak_kb = status_kb("VmHWM:");
    const struct mallinfo2 i = mallinfo2();
    // These counts are in bytes, so the division rounds down to whole kB.
    m.heap_kb = s64(i.arena / 1024);
    m.heap_used_kb = s64(i.uordblks / 1024);
    m.heap_free_kb = s64(i.fordblks / 1024);
    m.mapped_kb = s64(i.hblkhd / 1024);
    return m;
}
