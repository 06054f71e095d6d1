// Remote procedure calls to the servers of the I/O processor, by server id.
// Our servers run in the process: a server registers its id with a handler,
// a client binds to the id, and every call runs the handler at once (the
// console's blocking mode), passing the request (one word in a 16-byte
// buffer, or a 64-byte block) and, when the call wants one, the 64-byte reply
// buffer. Also the console's remote sound library, whose commands are only
// recorded: the mix has no master volume register to set.
#pragma once
#include "platform/types.h"

constexpr u32 IOP_RPC_WORD_BYTES = 16;
constexpr u32 IOP_RPC_BLOCK_BYTES = 64;
constexpr u32 IOP_RPC_REPLY_BYTES = 64;

// request: size bytes (16 or 64); reply: 64 bytes or null when none is wanted.
typedef void (*iop_rpc_handler)(void* user, u32 function, const u8* request, u32 size,
                                u8* reply);

struct iop_rpc_client {
    u32 server_id;
    s32 bound; // 1 once the server answered the bind
};

// 1 when registered; 0 when the id is taken or the table is full.
s32 iop_rpc_register(u32 server_id, iop_rpc_handler handler, void* user);
void iop_rpc_unregister(u32 server_id);
void iop_rpc_init();
// 0 when the call went out (client->bound tells whether the server was
// there); negative on a bad client.
s32 iop_rpc_bind(iop_rpc_client* client, u32 server_id);
// 0 when delivered; -1 when the client is not bound or its server is gone.
s32 iop_rpc_call(iop_rpc_client* client, u32 function, const void* request, u32 size,
                 void* reply, u32 reply_size);

// The remote sound library: started, then commands recorded in order.
struct iop_sd_command {
    u32 command;
    u32 arg0;
    u32 arg1;
};
void sceSdRemoteInit();
s32 iop_sd_remote(u32 command, u32 arg0, u32 arg1);
s32 iop_sd_started();
s32 iop_sd_command_count();
const iop_sd_command* iop_sd_command_at(s32 i);

// Tests: no servers, no bindings, the library stopped and its record empty.
void iop_rpc_reset();
