// Shared by the tool panel tests: stacks built from the defaults, a byte-wise comparison of
// whole stacks and a grab of a shown panel (written to LMV_PANEL_SHOT_DIR when that is set).
#pragma once

#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace paneltest {
// Fields no panel of these tests owns get odd values, so a write to them shows.
inline void fillForeign(LMVParams* p)
{
    p->iFinishTemp = 17;
    p->iFinishSaturation = -23;
    p->bGroupFace = true;
}

inline void makeStack(QLMVParams& stack, const std::function<void(LMVParams*)>& edit)
{
    for (int i = 0; i < stack.count(); ++i) {
        *stack.params(i) = LMV::DEFAULT_PARAMS;
        fillForeign(stack.params(i));
    }
    edit(stack.params(0));
}

inline bool sameBlocks(const QLMVParams& a, const QLMVParams& b)
{
    for (int i = 0; i < a.count(); ++i)
        if (std::memcmp(a.params(i), b.params(i), sizeof(LMVParams)) != 0)
            return false;
    return true;
}

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

inline void grab(QWidget& panel, const QString& name)
{
    panel.show();
    settle();
    const QPixmap shot = panel.grab();
    EXPECT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("LMV_PANEL_SHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
}
}  // namespace paneltest
