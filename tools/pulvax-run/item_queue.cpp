/*
 * A bounded blocking queue: the two waits share one mutex and one condition variable, so each
 * change wakes all waiters. Once closed, both put and take return false. The buffer pool is a
 * locked stack of spare vectors.
 */
#include "tools/pulvax-run/item_queue.h"

bool queue_put(item_queue& q, loop_item&& item) {
    std::unique_lock<std::mutex> hold(q.lock);
    // With the default capacity of 4, a fifth put blocks until a take makes room.
    q.changed.wait(hold, [&] { return q.closed || q.items.size() < q.capacity; });
    if (q.closed) return false;
    q.items.push_back(std::move(item));
    q.changed.notify_all();
    return true;
}

bool queue_take(item_queue& q, loop_item& item) {
    std::unique_lock<std::mutex> hold(q.lock);
    q.changed.wait(hold, [&] { return q.closed || !q.items.empty(); });
    if (q.closed) return false;
    item = std::move(q.items.front());
    q.items.pop_front();
    q.changed.notify_all();
    return true;
}

void queue_close(item_queue& q) {
    std::lock_guard<std::mutex> hold(q.lock);
    q.closed = true;
    // Items still queued are destroyed here, so a taker never sees them.
    q.items.clear();
    q.changed.notify_all();
}

std::vector<uint8_t> pool_take(buffer_pool& pool) {
    std::lock_guard<std::mutex> hold(pool.lock);
    if (pool.spare.empty()) return std::vector<uint8_t>();
    std::vector<uint8_t> b = std::move(pool.spare.back());
    pool.spare.pop_back();
    return b;
}

void pool_give(buffer_pool& pool, std::vector<uint8_t>&& b) {
    std::lock_guard<std::mutex> hold(pool.lock);
    // Once 8 are kept, b is not stored and is freed on return.
    if (pool.spare.size() < 8) pool.spare.push_back(std::move(b));
}
