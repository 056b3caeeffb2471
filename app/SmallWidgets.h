// Small shared widgets: a drop-down whose list is a tree, a drop-down drawing its text
// right-aligned, a line edit reporting keypad Enter, and the space-bar hold-to-compare filter.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QModelIndex>

class QTreeView;

class TreeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TreeComboBox(QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void selectIndex(const QModelIndex& index);
    QModelIndex findIndex(const QVariant& value, int role, Qt::MatchFlags flags) const;
    QTreeView* treeView() const { return m_view; }

private:
    QTreeView* m_view;
    bool m_skipNextHide = false;
};

class RightAlignedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit RightAlignedComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class AcceptableLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AcceptableLineEdit(QWidget* parent = nullptr);

signals:
    void accepted();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};

// Text fields, drop-downs and buttons keep the space bar's ordinary meaning.
bool isWhiteListed(QWidget* widget);

class SpaceBarFilter : public QObject {
    Q_OBJECT
public:
    explicit SpaceBarFilter(QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void spacePressed();
    void spaceReleased();
};
