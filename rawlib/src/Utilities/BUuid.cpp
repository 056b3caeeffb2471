#include "Utilities/BUuid.h"

#include <cstring>
#include <uuid/uuid.h>

BUuid BUuid::createUuid()
{
    uuid_t bytes;
    uuid_generate(bytes);
    BUuid id;
    static_assert(sizeof(QUuid) == 16, "QUuid layout");
    QUuid& base = id;
    std::memcpy(&base.data1, bytes, 4);
    std::memcpy(&base.data2, bytes + 4, 2);
    std::memcpy(&base.data3, bytes + 6, 2);
    std::memcpy(base.data4, bytes + 8, 8);
    return id;
}
