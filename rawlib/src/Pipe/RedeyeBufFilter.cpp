/*
 * Keeps the tiles of its step as a temporary buffer by reporting that it is one and needs to run,
 * while its own processing changes no pixels.
 */
#include "Pipe/RedeyeBufFilter.h"

QString RedeyeBufFilter::name() const { return QStringLiteral("RedeyeBuf"); }

bool RedeyeBufFilter::needsToRun(const ProcessingSettings&, const PipeSettings&) { return true; }

bool RedeyeBufFilter::isSlow(const ProcessingSettings&, const PipeSettings&) { return true; }

bool RedeyeBufFilter::isTempBuffer(const ProcessingSettings&, const PipeSettings&) { return true; }

// The tile already holds a copy of its input.
void RedeyeBufFilter::run(const ProcessingSettings&, const PipeSettings&, StackTile&) {}
