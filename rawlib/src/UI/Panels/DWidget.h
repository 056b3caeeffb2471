#pragma once
// The collapsible, pinnable dock panel of the tool boxes and docks: a header (disclose
// triangle, caption, optional title widget, pin) over a body frame with one content widget.
// Open state, pinning, pinned order and pinned size live under "LastRun/<group>/<name>".

#include "Utilities/BString.h"

#include <QFrame>

class QLabel;
class QVBoxLayout;
namespace Ui {
class DWidgetHeader;
}

// Suffixes of a panel's settings key.
extern const char* const PinnedSizeKey;  // "/PinnedSize", QSize while pinned
extern const char* const PinnedKey;      // "/Pinned", bool
extern const char* const OpenedKey;      // "/Opened", bool
extern const char* const PinnedOrderKey; // "/PinnedOrder", int

class DWidgetHeader : public QFrame
{
    Q_OBJECT
public:
    explicit DWidgetHeader(QWidget* parent = nullptr);
    ~DWidgetHeader() override;

    void setOpen(bool open);
    void setPinned(bool pinned);
    void hidePin(bool hide);
    void addExtraTitleWidget(QWidget* widget);
    QWidget* titleWidget() const { return m_titleWidget; }
    void setTitleText(const QString& text);
    QString titleText() const;
    void setFont(const QFont& font);
    void setVisibilityForDisclose(bool visible);

    Ui::DWidgetHeader* form() const { return m_ui; }

Q_SIGNALS:
    void openStateChanged(bool open);
    void pinnedStateChanged(bool pinned);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Ui::DWidgetHeader* m_ui;
    QWidget* m_titleWidget = nullptr;
    bool m_disclosureHidden = false;
};

class DWidget : public QFrame
{
    Q_OBJECT
public:
    DWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
            QWidget* titleWidget = nullptr);
    ~DWidget() override;

    void setWidget(QWidget* widget);
    virtual QWidget* widget();
    QWidget* titleWidget() const;
    virtual void setTitleWidget(QWidget* widget);
    void hidePin(bool hide);
    void setVisibilityForDisclose(bool visible);

    int pinnedOrder() const { return m_pinnedOrder; }
    void setPinnedOrder(int order) { m_pinnedOrder = order; }
    void savePinnedOrder(int order);
    int getSavedPinnedOrder(int defaultOrder);
    void savePinnedState(bool pinned);
    bool getSavedPinnedState();
    void saveOpenedState(bool opened);
    bool getSavedOpenedState();
    void writePinnedSize();
    void restorePinnedSize();
    bool fixedHeightWhenOpen() const { return m_fixedHeightWhenOpen; }
    void setFixedHeightWhenOpen(bool on);
    QString settingsKey() const;

    QSize sizeHint() const override;

    DWidgetHeader* header() const { return m_header; }
    QFrame* body() const { return m_body; }
    QLabel* placeholder() const { return m_placeholder; }
    bool isPinned() const { return m_pinned; }
    bool isOpen() const { return m_opened; }

    // Set by the tool box that holds the panel.
    bool underline = true;
    BString settingsGroup;
    int position = -1;
    QObject* page = nullptr;

Q_SIGNALS:
    void pinned(DWidget* who, bool pinState);
    void sizeChanged(QWidget* who);

public Q_SLOTS:
    void setOpen(bool opened);
    void setPinned(bool pinned);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openOrClose(bool open);

    QVBoxLayout* m_mainLayout;
    QLabel* m_placeholder;
    DWidgetHeader* m_header;
    QWidget* m_content;
    QFrame* m_body;
    bool m_pinned = false;
    bool m_opened = false;
    int m_pinnedOrder = -1;
    bool m_fixedHeightWhenOpen = false;
};
