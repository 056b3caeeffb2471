#pragma once
// The "New Renaming Format" dialog: the caller reads the name and template edits after exec().

#include "UI/Rename/AddRenameFormatForm.h"

#include <QDialog>

class AddRenameFormat : public QDialog, public Ui::AddRenameFormat
{
    Q_OBJECT
public:
    explicit AddRenameFormat(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags flags = Qt::WindowFlags());

protected slots:
    virtual void languageChange();
};
