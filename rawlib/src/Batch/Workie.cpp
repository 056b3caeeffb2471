/*
 * Gives each job its id and keeps it registered with the hub until the base destructor runs;
 * cancelling does nothing by default.
 */
#include "Batch/Workie.h"

#include "Batch/WorkieHub.h"

std::atomic<int> Workie::s_nextId{0};

Workie::Workie() : m_id(s_nextId.fetch_add(1)) { WorkieHub::instance()->doRegister(this); }

Workie::Workie(const Workie&) : Workie() {}

Workie::~Workie() { WorkieHub::instance()->doUnregister(this); }

void Workie::cancel() {}
bool Workie::isPausable() { return false; }
bool Workie::isCancelable() { return false; }
