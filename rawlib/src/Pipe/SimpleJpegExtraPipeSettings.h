#pragma once
// Extra settings of a stack over the simple JPEG pipe: the size of the JPEG it decodes, which
// there is no version to tell.

#include "Pipe/ExtraPipeSettings.h"

#include <QSize>

class SimpleJpegExtraPipeSettings : public ExtraPipeSettings
{
public:
    explicit SimpleJpegExtraPipeSettings(const QSize& size = QSize()) : jpegSize(size) {}
    QSize jpegSize;
};
