// A two-level item model shown as a stack of collapsible groups of picture tiles: one group
// widget per top-level row, one tile per child row. Mirrors inserts, removals, resets and data
// changes, owns the selection model, shows the selection and moves it with the arrow keys.
#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QScrollArea>

class ExpandableGroup;
class QAbstractItemModel;
class QItemSelectionModel;
class ThumbnailGroup;
class ThumbnailWidget;
class Ui_ThumbnailCategoryView;

class ThumbnailCategoryView : public QScrollArea {
    Q_OBJECT
public:
    explicit ThumbnailCategoryView(QWidget* parent = nullptr);
    ~ThumbnailCategoryView() override;

    // Binds the model; shows nothing until the model is reset or rows are inserted.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_model; }
    QItemSelectionModel* selectionModel() const { return m_selectionModel; }

    const QHash<QPersistentModelIndex, ThumbnailGroup*>& groupWidgets() const { return m_groups; }
    const QHash<QPersistentModelIndex, ThumbnailWidget*>& tileWidgets() const { return m_tiles; }
    Ui_ThumbnailCategoryView* form() const { return ui; }

    // The QObject a role-257 value holds (an object pointer or a registered pointer type).
    static QObject* objectAt(const QModelIndex& index);

signals:
    void shown();
    void requestCategoryPreset();

public slots:
    void clearWidgets();
    void recreateWidgets();
    void createWidget(const QModelIndex& parent, int first);
    void removeWidget(const QModelIndex& parent, int first);

protected:
    virtual void createGroupWidget(QModelIndex index);
    virtual void createThumbnailWidget(QModelIndex index) = 0;
    virtual void updateThumbnailWidget(const QModelIndex& index) = 0;
    virtual void setupSelectionModelConnections();

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Makes `index` current and the only selected row.
    void makeCurrent(const QModelIndex& index);
    static ExpandableGroup* groupObjectAt(const QModelIndex& index);

    Ui_ThumbnailCategoryView* ui;
    QHash<QPersistentModelIndex, ThumbnailGroup*> m_groups;
    QHash<QPersistentModelIndex, ThumbnailWidget*> m_tiles;
    QAbstractItemModel* m_model = nullptr;
    QItemSelectionModel* m_selectionModel = nullptr;
};
