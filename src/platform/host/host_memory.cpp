#include "platform/host/host_memory.h"

#include <malloc.h>

void host_memory_setup() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void host_memory_trim() {
    malloc_trim(0);
}
