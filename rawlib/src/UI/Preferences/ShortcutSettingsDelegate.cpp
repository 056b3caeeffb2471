#include "UI/Preferences/ShortcutSettingsDelegate.h"

#include "UI/Panels/CShortcutWidget.h"

#include <QKeySequence>
#include <QSortFilterProxyModel>

ShortcutSettingsDelegate::ShortcutSettingsDelegate(QObject* parent) : QItemDelegate(parent) {}

QWidget* ShortcutSettingsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* field = new CShortcutWidget(parent);
    field->installEventFilter(const_cast<ShortcutSettingsDelegate*>(this));
    return field;
}

void ShortcutSettingsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = qobject_cast<CShortcutWidget*>(editor);
    if (field && index.column() == 1)
        field->setText(index.data(Qt::DisplayRole).toString());
}

void ShortcutSettingsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* field = qobject_cast<CShortcutWidget*>(editor);
    if (!field || !model || index.column() != 1)
        return;
    QModelIndex source = index;
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(model)) {
        source = proxy->mapToSource(index);
        model = proxy->sourceModel();
    }
    if (!model || !source.isValid())
        return;
    const QString portable =
        QKeySequence(field->text(), QKeySequence::NativeText).toString(QKeySequence::PortableText);
    const QKeySequence current = model->data(source, Qt::UserRole).value<QKeySequence>();
    if (QKeySequence(portable, QKeySequence::PortableText) != current)
        model->setData(source, portable, Qt::EditRole);
}

void ShortcutSettingsDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
