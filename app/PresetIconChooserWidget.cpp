/*
 * Offers a row of icons backed by a standard item model. The constructor fills the model once: row
 * 0 is the initials entry, and each file of the icon folder follows with its resource path under
 * Qt::UserRole. That role links the rest: iconFile reads it from the current entry, and
 * setIconFile searches the rows for it. The choice itself is stored nowhere but in the list's
 * current index.
 */
#include "PresetIconChooserWidget.h"

#include "PresetIconChooserDelegate.h"
#include "PresetIconGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QListView>
#include <QStandardItemModel>

class Ui_PresetIconChooserWidget {
public:
    QHBoxLayout* horizontalLayout;
    QListView* iconList;

    void setupUi(QWidget* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("PresetIconChooserWidget"));
        form->resize(400, 50);
        form->setAccessibleName(QStringLiteral("presetIconChooserWidget"));
        // A layout built with the form as parent installs itself there, and the form owns the list
        // as well. The destructor therefore frees only this struct.
        horizontalLayout = new QHBoxLayout(form);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        iconList = new QListView(form);
        iconList->setObjectName(QStringLiteral("iconList"));
        iconList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        iconList->setMinimumHeight(50);
        iconList->setMaximumHeight(50);
        iconList->setFocusPolicy(Qt::WheelFocus);
        iconList->setAccessibleName(QStringLiteral("presetIconChooserWidget/iconList"));
        iconList->setStyleSheet(QStringLiteral("    border: 1px solid rgba(61,61,61,255);"));
        iconList->setFlow(QListView::LeftToRight);
        iconList->setSpacing(6);
        iconList->setGridSize(QSize(36, 36));
        iconList->setUniformItemSizes(true);
        iconList->setIconSize(QSize(26, 26));
        // One row: the list scrolls sideways only.
        iconList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        iconList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        horizontalLayout->addWidget(iconList);
        retranslateUi(form);
    }
    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("PresetIconChooserWidget", "Form"));
    }
};

const char* const PresetIconChooserWidget::kIconFolder = ":/Style/preset_icons";

namespace {

const QSize kEntrySize(36, 36);

}  // namespace

PresetIconChooserWidget::PresetIconChooserWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui_PresetIconChooserWidget), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted.
    ui->iconList->setItemDelegate(new PresetIconChooserDelegate(ui->iconList));

    auto* initials = new QStandardItem;
    // No path is stored for this entry; iconFile relies on that to report it as an empty string.
    initials->setData(abcIcon(), Qt::DecorationRole);
    initials->setSizeHint(kEntrySize);
    m_model->appendRow(initials);
    const QDir folder{QString::fromLatin1(kIconFolder)};
    for (const QString& entry : folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QString path = QStringLiteral("%1/%2").arg(QLatin1String(kIconFolder), entry);
        auto* item = new QStandardItem;
        item->setData(PresetSvgIconGenerator(path, kEntrySize).icon(), Qt::DecorationRole);
        item->setData(path, Qt::UserRole);
        item->setSizeHint(kEntrySize);
        m_model->appendRow(item);
    }
    ui->iconList->setIconSize(QSize(26, 26));
    ui->iconList->setModel(m_model);
    // Must follow setModel, which resets the current index. It makes the initials the choice until
    // another entry is picked.
    ui->iconList->setCurrentIndex(m_model->index(0, 0));
}

PresetIconChooserWidget::~PresetIconChooserWidget()
{
    delete ui;
}

QString PresetIconChooserWidget::iconFile() const
{
    const QModelIndex current = ui->iconList->currentIndex();
    if (!current.isValid())
        return QString();
    const QString file = current.data(Qt::UserRole).toString();
    // The initials entry has no path and converts to a null string. Making it empty keeps null for
    // the case of no current entry.
    return file.isNull() ? QStringLiteral("") : file;
}

void PresetIconChooserWidget::setIconFile(const QString& file)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        // The validity test keeps the initials entry out, since its missing path would compare
        // equal to an empty `file`. A path that matches no row leaves the current entry as it is.
        if (index.data(Qt::UserRole).toString() == file && index.data(Qt::UserRole).isValid()) {
            ui->iconList->setCurrentIndex(index);
            return;
        }
    }
}

QIcon PresetIconChooserWidget::abcIcon()
{
    // Three one-letter words give the text "ABC".
    return PresetIconGenerator(QStringLiteral("A B C"), QSize(26, 26)).icon();
}
