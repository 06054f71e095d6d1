#include "save/sysdata.h"

#include <cstring>

u8 sysdata[SYSDATA_SIZE];
u8 sysdata_saved[SYSDATA_SIZE];
sysdata_client_hooks sysdata_clients;

void sysdata_apply() {
    if (sysdata_clients.apply) sysdata_clients.apply();
}

void sysdata_gather() {
    if (sysdata_clients.gather) sysdata_clients.gather();
}

void sysdata_backup() {
    std::memcpy(sysdata_saved, sysdata, sizeof sysdata);
}
