// Shared by the face, eyes, skin and make-up panel tests: a check that a panel writes no byte of
// block 0 outside its own fields (and nothing into the other blocks), and the recorder of the
// panel's changed(bool) reports in order.
#pragma once

#include "PanelTestHelpers.h"

#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace retouchtest {

using Field = std::pair<size_t, size_t>;  // offset and size in LMVParams
#define LMV_FIELD(name) retouchtest::Field(offsetof(LMVParams, name), sizeof(LMVParams::name))

// Reads `source` (block 0 edited from the defaults), then fills a stack whose bytes are a pattern:
// every byte outside `own` in block 0, and every byte of the other blocks, must keep the pattern.
template <typename Panel>
void expectOnlyOwnFieldsWritten(const std::vector<Field>& own, const std::function<void(LMVParams*)>& source)
{
    Panel panel;
    QLMVParams in;
    paneltest::makeStack(in, source);
    panel.readParams(&in);
    QLMVParams out;
    for (int i = 0; i < out.count(); ++i)
        std::memset(static_cast<void*>(out.params(i)), 0xA5, sizeof(LMVParams));
    panel.fillParams(&out);
    std::vector<bool> mine(sizeof(LMVParams), false);
    for (const Field& f : own)
        for (size_t b = f.first; b < f.first + f.second; ++b)
            mine[b] = true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(out.params(0));
    int foreign = 0, ownWritten = 0;
    for (size_t b = 0; b < sizeof(LMVParams); ++b) {
        if (!mine[b] && bytes[b] != 0xA5)
            ++foreign;
        if (mine[b] && bytes[b] != 0xA5)
            ++ownWritten;
    }
    EXPECT_EQ(foreign, 0) << "bytes written outside the panel's fields";
    EXPECT_GT(ownWritten, 0);
    for (int i = 1; i < out.count(); ++i) {
        const auto* other = reinterpret_cast<const unsigned char*>(out.params(i));
        for (size_t b = 0; b < sizeof(LMVParams); ++b)
            ASSERT_EQ(other[b], 0xA5) << "block " << i << " byte " << b;
    }
    // A stack without blocks is left alone and does not crash.
    QLMVParams empty(0);
    panel.fillParams(&empty);
    panel.readParams(&empty);
    panel.fillParams(nullptr);
    panel.readParams(nullptr);
}

// The panel's changed(bool) reports as "changed true"/"changed false", in order.
template <typename Panel>
QList<bool> recordChanges(Panel& panel, const std::function<void()>& action)
{
    QList<bool> seen;
    auto c = QObject::connect(&panel, &Panel::changed, [&seen](bool moving) { seen << moving; });
    action();
    paneltest::settle();
    QObject::disconnect(c);
    return seen;
}

// A double-click alone, without the presses that would page a slider first.
inline void doubleClick(QWidget* widget)
{
    const QPoint at(5, widget->height() / 2);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

}  // namespace retouchtest
