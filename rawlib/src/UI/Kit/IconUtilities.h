#pragma once
// The application's icons, each made once and kept for the life of the process.

#include <QIcon>
#include <QPixmap>

namespace IconUtilities {
const QIcon& taskBarIcon();
const QIcon& applicationIcon();
const QPixmap& applicationPixmap();
} // namespace IconUtilities
