#pragma once
// What the queues tell the interface's queue lists: every list of a queue's kind hears of an
// added, removed or changed queue (a null queue or one no list shows is ignored). Defined beside
// the lists, in UI/Queues/QueueServices.cpp.

#include <QString>

class Queue;

namespace QueueServices {
void itemAdded(Queue* queue);
void itemRemoved(Queue* queue);
void itemUpdated(Queue* queue);
// Tells the user that the queue's file could not be written: the earlier file stays, and the
// change lasts until the program ends.
void notSaved(Queue* queue);
// Saves the queue's file, saying so when it could not be written; its answer.
bool save(Queue* queue);
// Removes a queue's file that is no longer its own; one that stays would bring a queue back at the
// next start, which is said. False when it stays.
bool removeFile(const QString& path);
} // namespace QueueServices
