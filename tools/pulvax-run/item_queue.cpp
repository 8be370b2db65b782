#include "tools/pulvax-run/item_queue.h"

bool queue_put(item_queue& q, loop_item&& item) {
    std::unique_lock<std::mutex> hold(q.lock);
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
    q.items.clear();
    q.changed.notify_all();
}
