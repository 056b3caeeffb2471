#pragma once
// The "Import & Cache" page: previews during import, and the limits of the scheduled cache
// cleaning (sessions between checks, age of unviewed items, target size), with the cache's size.

#include "ui_CachePreferencesWidget.h"

#include <QWidget>

class CachePreferencesWidget : public QWidget, public Ui_CachePreferencesWidget
{
    Q_OBJECT
public:
    CachePreferencesWidget(QWidget* parent = nullptr, const char* name = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    void loadSettings();
    void saveSettings();
};
