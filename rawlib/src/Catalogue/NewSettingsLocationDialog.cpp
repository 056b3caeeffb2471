// The settings location dialog: placement, fonts and the two folder choosers.
#include "Catalogue/NewSettingsLocationDialog.h"

#include "Utilities/Product.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

namespace {
// Empty when cancelled.
QString chooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}
} // namespace

NewSettingsLocationDialog::NewSettingsLocationDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    // 613 pixels wide, from 300 left of the screen's middle to 312 right of it, centred vertically.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    QRect placed = geometry();
    if (screen) {
        placed.setLeft(area.width() / 2 - 300);
        placed.setRight(area.width() / 2 + 312);
        placed.moveTop(area.height() / 2 - placed.height() / 2);
        setGeometry(placed);
    }
    QFont font = groupBox->font();
    font.setPointSize(12);
    for (QWidget* w : {static_cast<QWidget*>(groupBox), static_cast<QWidget*>(groupBox_2),
                       static_cast<QWidget*>(label), static_cast<QWidget*>(label_2)})
        w->setFont(font);
    // The larger text must not be cut off: the dialog grows to what its layout needs at that
    // width, and stays centred.
    if (screen && layout() && layout()->hasHeightForWidth()) {
        const int needed = layout()->totalHeightForWidth(placed.width());
        if (needed > placed.height()) {
            placed.setHeight(needed);
            placed.moveTop(area.height() / 2 - needed / 2);
            setGeometry(placed);
        }
    }
}

void NewSettingsLocationDialog::on_m_settingsBrowse_clicked()
{
    const QString title = tr("Choose %1 settings location").arg(Product::applicationNameShortWithVersion());
    const QString folder = chooseFolder(this, title, m_settingsEdit->text());
    if (!folder.isEmpty())
        m_settingsEdit->setText(folder);
}

void NewSettingsLocationDialog::on_m_catalogBrowse_clicked()
{
    const QString folder = chooseFolder(this, tr("Choose default catalog location"), m_catalogEdit->text());
    if (!folder.isEmpty())
        m_catalogEdit->setText(folder);
}
