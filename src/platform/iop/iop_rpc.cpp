/*
 * Remote calls are answered inside the process: a small table maps server ids to handlers, a bind
 * notes in the client whether the id was present, and a call runs the handler before returning. A
 * client keeps the id, not the row, so the table is searched again at every call. The sound
 * command log is separate state, filled only between its start and a reset.
 */
#include "platform/iop/iop_rpc.h"

#include <cstring>
#include <vector>

namespace {

constexpr s32 SERVERS_MAX = 8;

struct server_row {
    u32 id;
    iop_rpc_handler handler;
    void* user;
};

server_row servers[SERVERS_MAX];
s32 sd_started;
std::vector<iop_sd_command> sd_log;

server_row* find(u32 id) {
    // A null handler marks a free row, so a cleared row cannot match id 0.
    for (server_row& s : servers)
        if (s.handler && s.id == id) return &s;
    return nullptr;
}

} // namespace

s32 iop_rpc_register(u32 server_id, iop_rpc_handler handler, void* user) {
    if (!handler || find(server_id)) return 0;
    for (server_row& s : servers) {
        if (s.handler) continue;
        s = {server_id, handler, user};
        return 1;
    }
    return 0;
}

void iop_rpc_unregister(u32 server_id) {
    if (server_row* s = find(server_id)) *s = server_row();
}

void iop_rpc_init() {}

s32 iop_rpc_bind(iop_rpc_client* client, u32 server_id) {
    if (!client) return -1;
    client->server_id = server_id;
    client->bound = find(server_id) ? 1 : 0;
    return 0;
}

s32 iop_rpc_call(iop_rpc_client* client, u32 function, const void* request, u32 size, void* reply,
                 u32 reply_size) {
    if (!client || !client->bound) return -1;
    // The server may have been unregistered since the bind, which leaves client->bound at 1.
    server_row* s = find(client->server_id);
    if (!s) return -1;
    // The handler works on zeroed copies on the stack, so a 16-byte request is followed by 48 zero
    // bytes; neither pointer may be kept after it returns.
    u8 in[IOP_RPC_BLOCK_BYTES] = {};
    u8 out[IOP_RPC_REPLY_BYTES] = {};
    const u32 n = size > IOP_RPC_BLOCK_BYTES ? IOP_RPC_BLOCK_BYTES : size;
    if (request && n) std::memcpy(in, request, n);
    s->handler(s->user, function, in, n, reply ? out : nullptr);
    // At most 64 bytes come back: with a reply_size of 100, the caller's last 36 bytes stay
    // untouched.
    if (reply) std::memcpy(reply, out, reply_size < sizeof out ? reply_size : sizeof out);
    return 0;
}

void sceSdRemoteInit() {
    sd_started = 1;
    sd_log.clear();
}

s32 iop_sd_remote(u32 command, u32 arg0, u32 arg1) {
    if (!sd_started) return -1;
    sd_log.push_back({command, arg0, arg1});
    return 0;
}

s32 iop_sd_started() {
    return sd_started;
}

s32 iop_sd_command_count() {
    return s32(sd_log.size());
}

// The pointer goes into the vector, so recording another command or clearing the log can
// invalidate it.
const iop_sd_command* iop_sd_command_at(s32 i) {
    return i >= 0 && i < s32(sd_log.size()) ? &sd_log[size_t(i)] : nullptr;
}

void iop_rpc_reset() {
    for (server_row& s : servers)
        s = server_row();
    sd_started = 0;
    sd_log.clear();
}
