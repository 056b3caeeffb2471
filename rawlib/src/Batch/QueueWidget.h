#pragma once
// What the queues ask of the queue views: every view hears of a queue added, removed or
// changed. The views themselves come with the queue-view code; until then nobody listens.

class Queue;

class QueueWidget
{
public:
    static void staticItemAdded(Queue* queue);
    static void staticItemRemoved(Queue* queue);
    static void staticItemUpdated(Queue* queue);
};
