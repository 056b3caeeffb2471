#include "UI/Preferences/ProfileFileDialog.h"

#include <QFileDialog>

QString (*ProfileFileDialog::s_getOpenFileName)(QWidget*, const QString&, const QString&, const QString&) = nullptr;

QString ProfileFileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    if (s_getOpenFileName)
        return s_getOpenFileName(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}
