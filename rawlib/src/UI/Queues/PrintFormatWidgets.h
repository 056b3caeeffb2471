#pragma once
// The settings panels of the four print formats, stacked by the print settings dialog in format
// order, and the caption dialog of the contact sheet. A panel serves one queue: the dialog gives
// it the queue (setQueue) and fills it once (setConfig); afterwards every change of a control is
// written into the format, the queue's layout regenerated and its file saved (saveConfig).

#include "UI/Queues/PrintFormatForms.h"

#include <QDialog>
#include <QWidget>

class ContactPrintFormat;
class CustomPrintFormat;
class FixedSizeDataController;
class FixedSizePrintFormat;
class NxMPrintFormat;
class PrintQueue;

class CustomFormatWidget : public QWidget, public Ui_CustomFormatWidget
{
    Q_OBJECT
public:
    explicit CustomFormatWidget(QWidget* parent = nullptr);
    virtual void setQueue(PrintQueue* queue);
public slots:
    virtual void setConfig();
    virtual void saveConfig();

public:
    PrintQueue* queue = nullptr;
    CustomPrintFormat* format = nullptr;
    bool updating = false;
};

class FixedSizeFormatWidget : public QWidget, public Ui_FixedSizeFormatWidget
{
    Q_OBJECT
public:
    explicit FixedSizeFormatWidget(QWidget* parent = nullptr);
    ~FixedSizeFormatWidget() override;
    virtual void setQueue(PrintQueue* queue);
    // Fills the size list from the sizes file and selects the entry of the shown size; false,
    // leaving the list empty, without a sizes file.
    bool fillSizeCombo();
public slots:
    virtual void setConfig();
    virtual void saveConfig();
    virtual void updateSizes(int index);
    virtual void scaleModeToggle(bool on);

public:
    PrintQueue* queue = nullptr;
    FixedSizePrintFormat* format = nullptr;
    bool updating = false;
    FixedSizeDataController* controller;
};

class NxMFormatWidget : public QWidget, public Ui_NxMFormatWidget
{
    Q_OBJECT
public:
    explicit NxMFormatWidget(QWidget* parent = nullptr);
    virtual void setQueue(PrintQueue* queue);
public slots:
    virtual void setConfig();
    virtual void saveConfig();
    virtual void scaleModeToggle(bool on);

public:
    PrintQueue* queue = nullptr;
    NxMPrintFormat* format = nullptr;
    bool updating = false;
};

class ContactFormatWidget : public QWidget, public Ui_ContactFormatWidget
{
    Q_OBJECT
public:
    explicit ContactFormatWidget(QWidget* parent = nullptr);
    virtual void setQueue(PrintQueue* queue);
public slots:
    virtual void setConfig();
    virtual void saveConfig();
    virtual void editCaption();
    virtual void scaleModeToggle(bool on);

public:
    PrintQueue* queue = nullptr;
    ContactPrintFormat* format = nullptr;
    bool updating = false;
};

// Edits a caption template on several lines.
class CaptionEditDialog : public QDialog, public Ui_CaptionEditDialog
{
    Q_OBJECT
public:
    explicit CaptionEditDialog(QWidget* parent = nullptr);
public slots:
    virtual void languageChange();
};
