/*
 * Decides from a layer's options whether there is a watermark to draw, and turns stored picture
 * names into paths. Names have to pass isBareFileName() before they are joined to the folder; a
 * rejected name gives an empty path, which isWatermarkPresent() takes as no watermark.
 */
#include "Options/OptionIds.h"
#include "Pipe/Watermark.h"

#include "Globals/Globals.h"
#include "Options/OptionList.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace Watermark {
namespace {
const int uiToAlignment[5] = {3, 2, 4, 0, 1};
// A panel value, not an alignment code: it still goes through the table and comes out as 0, bottom
// left.
constexpr int kDefaultAlignment = 3;
} // namespace

const QString& internalImageDirectory()
{
    static QMutex s_lock;
    static QString s_folder;
    static bool s_made = false;
    QMutexLocker lock(&s_lock);
    // Kept once the globals know the user folder.
    if (!s_made && globals) {
        s_folder = QString(globals->userHome) + QStringLiteral("/Watermarks/Images/");
        s_made = true;
    }
    // Empty as long as the globals are missing; a later call then tries again.
    return s_folder;
}

bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString internalImagePath(const QString& name)
{
    const QString& folder = internalImageDirectory();
    if (folder.isEmpty() || !isBareFileName(name))
        return QString();
    return folder + name;
}

bool isWatermarkPresent(const OptionList& options)
{
    bool found = false;
    if (!options.getBool(OptionId::kWatermarkEnabled, 0, found))
        return false;
    // A mode other than 0 needs only a non-empty text, while mode 0 needs a picture that exists on
    // disk.
    if (options.getInt(OptionId::kWatermarkMode, 0, found) != 0)
        return !options.getString(OptionId::kWatermarkText, 0, found).isEmpty();
    const QString path = internalImagePath(options.getString(OptionId::kWatermarkImageFilename, 0, found));
    return !path.isEmpty() && QFileInfo(path).isFile();
}

int getAlignmentIndexFromUi(const OptionList& options)
{
    bool found = false;
    int ui = options.getInt(OptionId::kWatermarkAlignment, 0, found);
    if (ui < 0 || ui > 4)
        ui = kDefaultAlignment;
    return uiToAlignment[ui];
}
} // namespace Watermark
