#pragma once
// A heads-up window that belongs to a tool-bar control: it sits beside its target, kept on
// screen, until the user drags it away ("detached"); the revert button animates it back and
// makes it follow the target again. Both states survive a restart ("HudWidget/<name>/DefaultPos").

#include "UI/Panels/CHudWidget.h"
#include "Utilities/Widgets/WidgetAnimators.h"

#include <QPointer>

class CFloatingTool;

class CFloatingTitleBar : public IHudTitleBar
{
    Q_OBJECT
public:
    CFloatingTitleBar(const QString& title, CFloatingTool* tool);

    void setTitle(QString title) override;
    QString title() override;

    CIconButton* closeButton() const { return m_closeButton; }
    CIconButton* revertButton() const { return m_revertButton; }

Q_SIGNALS:
    void revertClicked();
    void pinStateToggled(bool state);

private:
    QLabel* m_label;
    CIconButton* m_closeButton;
    CIconButton* m_revertButton;
};

class CFloatingTool : public CHudWidget
{
    Q_OBJECT
public:
    CFloatingTool(const QString& title, const QString& name, QWidget* parent, unsigned flags);
    ~CFloatingTool() override;

    // Stores the target and placement: 0 or 1 below (upper screen half) or above the target,
    // 2 left of it, 3 right of it, anything else above it. Neither moves nor shows the window.
    void setFloatingTarget(QWidget* target, int placement);
    virtual QPoint getDefaultPosition();

    static QString defaultPosKey(const QString& name);

    QWidget* floatingTarget() const { return m_floatingTarget; }
    int placement() const { return m_placement; }
    QPoint storedPos() const { return m_storedPos; }
    bool atDefaultPos() const { return m_atDefaultPos; }
    bool movingByProgram() const { return m_movingByProgram; }
    QWidgetAnimator& animator() { return m_animator; }

public Q_SLOTS:
    virtual void revertToDefaultPosition();
    virtual void moveAnimationFinished(QWidget* pWidget);

protected:
    IHudTitleBar* createTitleBar(QString title, QWidget* parent) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void storeDefaultPos();

    QPointer<QWidget> m_floatingTarget;
    int m_placement = 0;
    QWidgetAnimator m_animator;
    QPoint m_storedPos;
    bool m_atDefaultPos = true;
    bool m_movingByProgram = true;
};
