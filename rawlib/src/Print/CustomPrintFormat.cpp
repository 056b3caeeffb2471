// The custom print format: cells read from a hand-made ".layout" file in the layouts folder,
// sections "cell1", "cell2", ... up to the first without a "type".
#include "Print/PrintFormat.h"

#include "Utilities/BSettings.h"
#include "Globals/Globals.h"
#include "Utilities/Product.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A layout file is outside input. Its coordinates and sizes are kept within a kilometre (or a
// thousand page widths) either way, and its image numbers within what a page could ever wait for,
// so that no edge, size or count made of them later leaves int. Values inside stay exact.
constexpr int kMaxCoordinate = 1000000;
constexpr int kMaxImage = 100000;
// Points; below 6 the caption is fitted.
constexpr int kMaxFontSize = 400;

} // namespace

CustomPrintFormat::CustomPrintFormat() { updateFileList(); }

QString CustomPrintFormat::layoutsFolder()
{
    return (globals ? QString(globals->userHome) : QString()) + QStringLiteral("/layouts/");
}

void CustomPrintFormat::updateFileList()
{
    displayNames.clear();
    fileNames.clear();
    const QDir folder(layoutsFolder());
    if (!folder.exists())
        return;
    const QString language = CurrentLanguage::get().name();
    const QFileInfoList files =
        folder.entryInfoList(QStringList{QStringLiteral("*.layout")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        BSettings s;
        s.setFilename(file.absoluteFilePath());
        s.beginGroup(QStringLiteral("layout"));
        bool found = false;
        QString name = s.readEntry(QStringLiteral("name-") + language, QString(), &found);
        if (!found)
            name = s.readEntry(QStringLiteral("name"), QString(), &found);
        s.endGroup();
        if (!found)
            continue;
        displayNames << name;
        fileNames << file.fileName();
    }
}

void CustomPrintFormat::loadLayout(QString name)
{
    if (!m_layout)
        m_layout.reset(new PrintLayout);
    else
        m_layout->clear();
    // The name comes from the queue's file: it may only name a file of the layouts folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
        return;
    const QString language = CurrentLanguage::get().name();
    BSettings s;
    s.setFilename(layoutsFolder() + name);
    for (int n = 1;; ++n) {
        s.beginGroup(QString::asprintf("cell%d", n));
        bool present = false;
        const QString type = s.readEntry(QStringLiteral("type"), QString(), &present);
        if (!present) {
            s.endGroup();
            break;
        }
        auto* cell = new PrintCell;
        cell->caption = type == QLatin1String("caption");
        cell->image = s.readNumEntry(QStringLiteral("image"), 0, -kMaxImage, kMaxImage);
        cell->absolute = s.readEntry(QStringLiteral("coordinates")) != QLatin1String("percent");
        const int x = s.readNumEntry(QStringLiteral("x"), 0, -kMaxCoordinate, kMaxCoordinate);
        const int y = s.readNumEntry(QStringLiteral("y"), 0, -kMaxCoordinate, kMaxCoordinate);
        const int width = s.readNumEntry(QStringLiteral("width"), 0, -kMaxCoordinate, kMaxCoordinate);
        const int height = s.readNumEntry(QStringLiteral("height"), 0, -kMaxCoordinate, kMaxCoordinate);
        cell->rect.setCoords(x, y, x + width - 1, y + height - 1);
        cell->scaleMode = s.readEntry(QStringLiteral("scalemode")) == QLatin1String("crop") ? PrintCell::Crop
                                                                                            : PrintCell::Reduce;
        cell->bestFit = s.readBoolEntry(QStringLiteral("bestfit"), false);
        cell->fontName = s.readEntry(QStringLiteral("fontname"), QString());
        cell->fontSize = s.readNumEntry(QStringLiteral("fontsize"), 0, -1, kMaxFontSize);
        bool localised = false;
        const QString local = s.readEntry(QStringLiteral("renamestring-") + language, QString(), &localised);
        cell->renameString = localised ? local : s.readEntry(QStringLiteral("renamestring"), QString());
        s.endGroup();
        m_layout->cells.append(cell);
    }
}

bool CustomPrintFormat::regenLayout(QPrinter*)
{
    loadLayout(fileName);
    return true;
}

bool CustomPrintFormat::readConfig(BSettings& s)
{
    fileName.clear();
    s.beginGroup(QStringLiteral("custom"));
    fileName = s.readEntry(QStringLiteral("filename"), QString());
    s.endGroup();
    return !fileName.isEmpty();
}

bool CustomPrintFormat::writeConfig(BSettings& s)
{
    s.beginGroup(QStringLiteral("custom"));
    s.writeEntry(QStringLiteral("filename"), fileName);
    s.endGroup();
    return true;
}
