#pragma once
// The four print formats. Each turns the printable page of a printer into the cells of one page
// (a PrintLayout it owns and refills on every regeneration) and keeps its settings in a group of
// the print queue's file: "custom" (a layout file), "fixed" (prints of one size packed onto the
// page), "nxm" (an even grid) and "contact" (a grid of images with captions).

#include "Print/PrintLayout.h"

#include <QString>
#include <QStringList>

#include <memory>

class BSettings;
class QPrinter;

class PrintFormat
{
public:
    virtual ~PrintFormat() = default;
    virtual bool regenLayout(QPrinter* printer) = 0;
    // None before the first regeneration; the same object afterwards.
    virtual PrintLayout* layout() = 0;
    virtual bool readConfig(BSettings& settings) = 0;
    virtual bool writeConfig(BSettings& settings) = 0;
};

// Prints of one size, as many as fit, upright or lying, with a band of the other way round.
class FixedSizePrintFormat : public PrintFormat
{
public:
    bool regenLayout(QPrinter* printer) override;
    PrintLayout* layout() override { return m_layout.get(); }
    bool readConfig(BSettings& settings) override;
    bool writeConfig(BSettings& settings) override;

    // The cells for a printable page of w by h millimetres; false (and no cells) when a side
    // of the print shrinks to nothing.
    bool layOut(int w, int h);

    double width = 5.0;
    double height = 7.0;
    double customWidth = 5.0;
    double customHeight = 7.0;
    int picsPerPage = 0; // 0: as many as fit
    bool singleImage = false;
    int scaleMode = PrintCell::Crop;
    bool millimetres = false;       // "units"
    bool customMillimetres = false; // "customunits"

private:
    std::unique_ptr<PrintLayout> m_layout;
};

// An even grid of rows and columns.
class NxMPrintFormat : public PrintFormat
{
public:
    bool regenLayout(QPrinter* printer) override;
    PrintLayout* layout() override { return m_layout.get(); }
    bool readConfig(BSettings& settings) override;
    bool writeConfig(BSettings& settings) override;

    // The cells for a printable page of w by h millimetres; false (and no cells) when the grid
    // has no row, no column or cells without size.
    bool layOut(int w, int h);

    int rows = 4;
    int cols = 2;
    int insets = 10;
    bool bestFit = true;
    int scaleMode = PrintCell::Reduce;

private:
    std::unique_ptr<PrintLayout> m_layout;
};

// A grid whose cells each hold an image and its caption.
class ContactPrintFormat : public PrintFormat
{
public:
    enum Position { Top = 0, Bottom = 1, Left = 2, Right = 3 };

    bool regenLayout(QPrinter* printer) override;
    PrintLayout* layout() override { return m_layout.get(); }
    bool readConfig(BSettings& settings) override;
    bool writeConfig(BSettings& settings) override;

    bool layOut(int w, int h);

    int rows = 4;
    int cols = 2;
    int insets = 10;
    int position = Bottom;
    int percentCaption = 20;
    QString caption = QStringLiteral("caption");
    bool bestFit = false;
    int fontSize = 5; // below 6: fitted
    int scaleMode = PrintCell::Reduce;

private:
    std::unique_ptr<PrintLayout> m_layout;
};

// Cells read from a ".layout" file of the layouts folder, which the user chooses by name.
class CustomPrintFormat : public PrintFormat
{
public:
    CustomPrintFormat();

    bool regenLayout(QPrinter* printer) override;
    PrintLayout* layout() override { return m_layout.get(); }
    bool readConfig(BSettings& settings) override;
    bool writeConfig(BSettings& settings) override;

    // "<user data folder>/layouts/".
    static QString layoutsFolder();
    // The named layout files of the folder, in name order (case ignored).
    void updateFileList();
    // Empties the layout and fills it from the file of that name in the layouts folder.
    void loadLayout(QString fileName);

    QString fileName; // without folder; empty when none is chosen
    QStringList displayNames;
    QStringList fileNames;

private:
    std::unique_ptr<PrintLayout> m_layout;
};
