// A small bounded queue of the frame loop's items between two threads, in
// order: the reading, filtering and writing stages of pulvax-run each run on
// a thread of their own and hand items on through these.
#pragma once

#include <stddef.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "tools/pulvax-run/frame_source.h"

enum loop_item_kind { loop_frame, loop_audio, loop_end, loop_error };

struct loop_item {
    loop_item_kind kind = loop_end;
    source_item item;   // loop_frame, loop_audio
    std::string error;  // loop_error: the message, after every item before it
};

struct item_queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<loop_item> items;
    size_t capacity = 4;
    bool closed = false;  // no more items taken or handed on
};

// Frame buffers handed back by the writer for the reader to fill again
// (a fresh one of a few megabytes a frame costs the system's page clearing).
struct buffer_pool {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> spare;
};

// A spare buffer, or an empty one.
std::vector<uint8_t> pool_take(buffer_pool& pool);
// Keeps b for pool_take, up to a few.
void pool_give(buffer_pool& pool, std::vector<uint8_t>&& b);

// Waits for room; false (the item dropped) once the queue is closed.
bool queue_put(item_queue& q, loop_item&& item);

// Waits for an item; false once the queue is closed (items left are dropped).
bool queue_take(item_queue& q, loop_item& item);

// Wakes every waiting thread; both calls return false from then on.
void queue_close(item_queue& q);
