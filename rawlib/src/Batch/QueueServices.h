#pragma once
// What the queues tell the interface's queue lists: every list of a queue's kind hears of an
// added, removed or changed queue (a null queue or one no list shows is ignored). Defined beside
// the lists, in UI/Queues/QueueServices.cpp.

class Queue;

namespace QueueServices {
void itemAdded(Queue* queue);
void itemRemoved(Queue* queue);
void itemUpdated(Queue* queue);
} // namespace QueueServices
