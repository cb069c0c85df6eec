// Ports: queues of whole messages, each a code and some bytes, in the order written. Any process of
// the same user can use a port by its id. It lasts until it is deleted or its creator ends.
//
// A call that blocks fails with QO_BAD_PORT_ID when the port goes away, with QO_INTERRUPTED after a
// caught interrupt (Interrupt.h), and with QO_CANCELED when its thread is killed.
#pragma once

#include <cstddef>

#include "platform/kernel/Status.h"

using port_id = int32_t;

constexpr int32_t QO_MAX_PORT_CAPACITY = 1024;
constexpr size_t QO_MAX_PORT_MESSAGE_SIZE = 0x10000;

// A port that holds up to `capacity` messages: a positive id, or an error.
port_id create_port(int32_t capacity, const char* name);
status_t delete_port(port_id port);

// Adds a message, waiting while the port is full.
status_t write_port(port_id port, int32_t code, const void* data, size_t size);

// Takes the oldest message, waiting for one. Returns the number of bytes stored, or an error; what
// doesn't fit into `size` is dropped.
int32_t read_port(port_id port, int32_t* code, void* buffer, size_t size);

// The number of messages waiting, or an error.
int32_t port_count(port_id port);

// The number of ports that this process holds, made here or used from another, and not deleted.
int32_t count_ports();
