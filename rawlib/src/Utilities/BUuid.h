#pragma once
// A 16-byte identifier in QUuid's layout; stored as QUuid's text form.
#include <QUuid>

class BUuid : public QUuid
{
public:
    BUuid() = default;
    BUuid(const QUuid& other) : QUuid(other) {}
    // The 16 bytes of the system's generator, copied unchanged into the layout.
    static BUuid createUuid();
};
