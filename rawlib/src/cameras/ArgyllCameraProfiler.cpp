// Camera profiling with the outside profiling programs. Both run as child processes started with
// an argument list; every run is bounded in time, and a program that cannot start, crashes, ends
// with a non-zero code or is ended for taking too long fails the run.
#include "cameras/ArgyllCameraProfiler.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilter.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

const char* const kSourcePath = "src/cameras/ArgyllCameraProfiler";

// The row with type -1 ends the table: the constructor's loop stops there, so it must stay last
// and a new chart goes above it. A rotated chart differs from its upright twin only in the
// recognition template; both share one file of reference values.
const ArgyllCameraProfiler::ChartData kCharts[] = {
    {ArgyllCameraProfiler::ColorChecker, "ColorChecker", "ColorChecker.cht", "ColorChecker.cie"},
    {ArgyllCameraProfiler::ColorCheckerSG, "ColorChecker SG", "ColorCheckerSG.cht", "ColorCheckerSG.cie"},
    {ArgyllCameraProfiler::MiniColorChecker, "Mini ColorChecker", "MiniCC2.cht", "ColorChecker.cie"},
    {ArgyllCameraProfiler::RotatedColorCheckerSG, "Rotated ColorCheckerSG", "Rotated_ColorCheckerSG.cht",
     "ColorCheckerSG.cie"},
    {ArgyllCameraProfiler::RotatedMiniColorChecker, "Rotated Mini ColorChecker", "Rotated_MiniCC2.cht",
     "ColorChecker.cie"},
    {ArgyllCameraProfiler::eChartType(-1), nullptr, nullptr, nullptr},
};

// Never returns, so callers need no return after it. The constructor lets the exception out to its
// caller, while createProfile turns a failed run into an empty path.
[[noreturn]] void fail(const QString& message)
{
    throw BError(message, IBError::ProfilerError, QString::fromLatin1(kSourcePath));
}

bool isExecutable(const QString& path)
{
    // The isFile test matters because folders often carry the execute permission too.
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isExecutable();
}

// The text of the program's output up to its first zero byte.
QString outputText(QProcess& process)
{
    // Takes standard output only and empties that buffer, so a second call returns just what
    // arrived since.
    QByteArray out = process.readAllStandardOutput();
    const int zero = out.indexOf('\0');
    if (zero >= 0)
        out.truncate(zero);
    return QString::fromLocal8Bit(out);
}

// Runs one program to its end within `waitMs`; anything but a normal exit with code 0 throws.
void runProgram(QProcess& process, const QString& label, const QString& program, const QStringList& args, int waitMs)
{
    // The joined string is for the log alone. The program gets the list itself, so a path with a
    // space, such as one under "Profile Images", stays one argument without quoting.
    qDebug("%s %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
    process.start(program, args, QIODevice::ReadWrite);
    // The limit applies to the start and again to the run, so a call can last up to twice waitMs,
    // plus five seconds if the program has to be killed.
    if (!process.waitForStarted(waitMs))
        fail(QStringLiteral("Error running %1: the program could not be started (%2)").arg(label, process.errorString()));
    const bool finished = process.waitForFinished(waitMs);
    if (!finished) {
        process.kill();
        (void)process.waitForFinished(5000);  // killed: what it answers changes nothing of the failure
    }
    // The output is logged before any of the checks below can throw, so a failed run leaves its
    // messages in the log as well.
    qDebug("--- %s ----", qPrintable(label));
    qDebug("%s", qPrintable(outputText(process)));
    qDebug("---------------");
    if (!finished)
        fail(QStringLiteral("Error running %1: no result after %2 ms, the program was ended")
            .arg(label, QString::number(waitMs)));
    // The exit status is tested before the exit code, because the code means nothing after a
    // crash.
    if (process.exitStatus() != QProcess::NormalExit)
        fail(QStringLiteral("Error running %1: the program crashed").arg(label));
    if (process.exitCode() != 0)
        fail(QStringLiteral("Error running %1: %2").arg(label, QString::number(process.exitCode())));
    // Closes the device after a good run, so the caller can start the next program on the same
    // QProcess.
    process.close();
}

// Walks from the version to its master image and on to the reader asset, waiting for each before
// asking it for the next. A null link or a non-zero wait result gives null. Callers use the
// returned reader without deleting it.
CameraReader* readerOf(const AssetPtr<VersionAsset>& version, AutoUser& user)
{
    if (version.isNull() || version->waitBlock(user) != 0)
        return nullptr;
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (master.isNull() || master->waitBlock(user) != 0)
        return nullptr;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    if (readerAsset.isNull() || readerAsset->waitBlock(user) != 0)
        return nullptr;
    return readerAsset->cameraReader();
}

} // namespace

// Five minutes, 300000 ms. It is a plain static, not a constant, so it can be changed before a
// run.
int ArgyllCameraProfiler::s_scaninWaitMs = 5 * 60 * 1000;

QString CameraProfiler::profileImageFolder()
{
    return QString(globals ? QString(globals->userHome) : QString()) + QStringLiteral("/Profile Images");
}

QString CameraProfiler::profileNameWithTimestamp(CameraReader* reader)
{
    if (!reader)
        return QString();
    return reader->ninjaName() + QDateTime::currentDateTime().toString(QStringLiteral(".yyyy-MM-dd.hh.mm.ss"));
}

// Copies the tiles of one pipeline step into a single three-plane image. A null version, a missing
// step, an empty size or one failed tile gives null, never a partly filled image.
BImage* CameraProfiler::createProfileImage(const AssetPtr<VersionAsset>& version)
{
    if (version.isNull())
        return nullptr;
    AutoUser user;
    if (version->waitBlock(user) != 0)
        return nullptr;
    AssetPtr<TileStack> stack = version->tileStack(0);
    if (stack.isNull())
        return nullptr;
    // The step before the camera RGB becomes the working space.
    if (!stack->pipe().hasFilter(QStringLiteral("Equalizer_Builtin"))) {
        qWarning("The pipe has no step \"Equalizer_Builtin\".");
        return nullptr;
    }
    // Looked up only after hasFilter has confirmed the step. The same number then selects both the
    // size and the tiles, so the two agree.
    const int step = stack->pipe().filter(QStringLiteral("Equalizer_Builtin"))->step();
    if (stack->waitBlock(user) != 0)
        return nullptr;
    const QSize size = stack->sizeAt(step);
    if (size.isEmpty())
        return nullptr;
    // Owned here until it is returned, so each early exit below has to delete it.
    auto* image = new BImage(1, size.width(), size.height(), 3, 2, true, 16);
    if (!image->row16(0)) {
        delete image;
        return nullptr;
    }
    const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(0, 0, size.width(), size.height()), step);
    // Every tile is asked for first, so that they render side by side.
    for (const AssetPtr<StackTile>& t : tiles)
        t->waitRedispatch()->lock()->unlock();
    for (const AssetPtr<StackTile>& t : tiles) {
        // This second pass collects the results in order; a single tile without an image discards
        // the whole picture.
        if (t->waitBlock(user) != 0 || !t->image()) {
            delete image;
            return nullptr;
        }
        const BImage* src = t->image();
        const QSize active = t->activeSize();
        // Cuts tiles that reach past the right or bottom edge. With a width of 1000, a tile at x
        // 900 with 256 active columns copies only 100.
        const int w = qMin(active.width(), size.width() - t->x());
        const int h = qMin(active.height(), size.height() - t->y());
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < h; ++y) {
                // Planes lie one after another, so adding p times planeWords moves from a row of
                // the first plane to the same row of plane p. Source and target each use their own
                // plane size, and only the target adds the tile's offset.
                const uint16_t* in = src->row16(y) + p * src->planeWords();
                uint16_t* out = image->row16(t->y() + y) + p * image->planeWords() + t->x();
                // Samples are multiplied by four: 16383 becomes 65532, and anything from 16384 up
                // is clipped to 65535.
                for (int x = 0; x < w; ++x)
                    out[x] = to16Bits(in[x]);
            }
    }
    return image;
}

QString CameraProfiler::saveProfileImage(const AssetPtr<VersionAsset>& version, QString folder)
{
    BImage* image = createProfileImage(version);
    if (!image)
        return QString();
    // A given folder that does not exist is not created; the default one takes its place and is
    // made if needed.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = profileImageFolder();
        // A folder that cannot be made fails the write into it, which says so.
        (void)QDir().mkpath(folder);
    }
    AutoUser user;
    // Without a reader the name is empty, so no file is written and the result stays empty.
    const QString base = profileNameWithTimestamp(readerOf(version, user));
    QString result;
    if (!base.isEmpty()) {
        const QString path = QDir(folder).absoluteFilePath(base + QStringLiteral(".tiff"));
        if (image->saveTiff(path))
            result = path;
    }
    delete image;
    return result;
}

ArgyllCameraProfiler::ArgyllCameraProfiler(QString binFolder, QString refFolder)
    : m_binFolder(binFolder), m_refFolder(refFolder)
{
    // All checks come before the chart table is filled, so an object that exists had both folders
    // and both programs in place when it was built.
    if (!QFileInfo(binFolder).isDir())
        fail(QStringLiteral("Invalid Argyll bin folder: %1").arg(binFolder));
    for (const char* program : {"scanin", "colprof"})
        if (!isExecutable(QDir(binFolder).filePath(QString::fromLatin1(program))))
            fail(QStringLiteral("Argyll '%1' not found or not executable.").arg(QString::fromLatin1(program)));
    if (!QFileInfo(refFolder).isDir())
        fail(QStringLiteral("Invalid Argyll ref folder: %1").arg(refFolder));
    // Copies the rows up to the end marker into a map keyed by chart type, which createProfile
    // searches.
    for (const ChartData* row = kCharts; row->type != eChartType(-1); ++row)
        m_charts.insert(row->type, *row);
    chartType = ColorCheckerSG;
}

ArgyllCameraProfiler::~ArgyllCameraProfiler() = default;

const char* ArgyllCameraProfiler::copyrightText()
{
    return "Copyright Orvalis. Camera profile made with Lumivant from a shot of a colour target.";
}

// Puts the make in front exactly once, whatever the model text already holds. Make "Acme" with
// model "ACME X1" gives "Acme X1", and so does model "X1". An empty make leaves just the tidied
// model.
QString ArgyllCameraProfiler::cameraName(const QString& make, const QString& model)
{
    const QString m = make.simplified();
    QString name = model.simplified();
    if (!m.isEmpty())
        name.remove(m, Qt::CaseInsensitive);
    name = name.simplified();
    return m.isEmpty() ? name : m + QLatin1Char(' ') + name;
}

QStringList ArgyllCameraProfiler::scaninArguments(const QString& ti3, const QString& tiff, const QString& chart,
                                                  const QString& reference)
{
    // The last three arguments are positional, so their order counts: image, recognition template,
    // reference values.
    return {QStringLiteral("-p"), QStringLiteral("-dipn"), QStringLiteral("-G"), QStringLiteral("1.0"),
            QStringLiteral("-O"), ti3, tiff, chart, reference};
}

QStringList ArgyllCameraProfiler::colprofArguments(bool hasReader, const QString& make, const QString& model,
                                                   const QString& versionName, bool useRawExposure,
                                                   double rawExposure, const QString& chartName, const QString& icc,
                                                   const QString& ti3BaseName)
{
    QStringList args{QStringLiteral("-v")};
    if (hasReader) {
        const QString camera = cameraName(make, model);
        QString details = QStringLiteral("(") + versionName + QStringLiteral(", ");
        // A zero exposure is left out even when it is enabled. The plus sign is added by hand
        // because QString::number writes only the minus: 0.5 becomes "+0.5".
        if (useRawExposure && rawExposure != 0) {
            details += (rawExposure > 0 ? QStringLiteral("+") : QString()) + QString::number(rawExposure, 'g', 6) +
                       QStringLiteral(", ");
        }
        details += chartName + QStringLiteral(")");
        // For camera "Acme X1", version "v1", exposure 0.5 and chart "ColorChecker SG" the
        // description reads "Acme X1 Linear (v1, +0.5, ColorChecker SG)". The two-argument form of
        // arg fills both places in one pass, so a percent sign in the version name is not taken
        // for a placeholder.
        args << QStringLiteral("-A") << make.simplified() << QStringLiteral("-M") << camera << QStringLiteral("-D")
             << QStringLiteral("%1 Linear %2").arg(camera, details);
    }
    // The base name must stay last; colprof reads the measurements from that name with ".ti3"
    // added.
    args << QStringLiteral("-C") << QString::fromLatin1(copyrightText()) << QStringLiteral("-U")
         << QStringLiteral("1.3") << QStringLiteral("-q") << QStringLiteral("h") << QStringLiteral("-a")
         << QStringLiteral("m") << QStringLiteral("-O") << icc << ti3BaseName;
    return args;
}

// Runs in a fixed order: save the image, let scanin measure it into a .ti3 file, then let colprof
// turn that into the .icc file. Image, measurements and profile share one base name.
QString ArgyllCameraProfiler::createProfile(const AssetPtr<VersionAsset>& version)
{
    if (version.isNull())
        return QString();
    AutoUser user;
    CameraReader* reader = readerOf(version, user);
    // The empty folder selects the default one, which this call also creates; it has to exist
    // before it serves as the working directory below.
    const QString tiff = saveProfileImage(version, QString());
    if (tiff.isEmpty()) {
        qWarning("Error saving profile image.");
        return QString();
    }
    const QString imageFolder = QDir(profileImageFolder()).absolutePath();
    QProcess process;
    process.setWorkingDirectory(imageFolder);
    try {
        // chartType is a public field and may hold any value. Testing first also keeps the
        // operator[] below from inserting an empty entry for an unknown type.
        if (!m_charts.contains(chartType))
            fail(QStringLiteral("Unknown chart type: %1").arg(int(chartType)));
        const ChartData& chart = m_charts[chartType];
        // Only the last suffix may go, since the time stamp contains dots:
        // "cam.yyyy-MM-dd.hh.mm.ss.tiff" keeps everything before ".tiff", where baseName would
        // leave just "cam".
        const QString base = QFileInfo(tiff).completeBaseName();
        const QString ti3 = QDir(imageFolder).absoluteFilePath(base + QStringLiteral(".ti3"));
        const QDir ref(m_refFolder);
        runProgram(process, QStringLiteral("scanin"), QDir(m_binFolder).filePath(QStringLiteral("scanin")),
                   scaninArguments(ti3, tiff, ref.filePath(QString::fromLatin1(chart.recognitionTemplate)),
                                   ref.filePath(QString::fromLatin1(chart.referenceValues))),
                   s_scaninWaitMs);

        bool useRawExposure = false;
        double rawExposure = 0;
        AssetPtr<SettingsAsset> settings = version->settingsAsset();
        if (!settings.isNull() && settings->waitBlock(user) == 0) {
            // Held only while the options are copied into locals; it is released before colprof
            // starts, so a long run does not block other users of the settings.
            QMutexLocker lock(settings->dataLock());
            SettingsLayer* main = settings->settings.layerByID(0);
            if (main && main->options) {
                bool enabledFound = false, valueFound = false;
                const bool enabled = main->options->getBool(QStringLiteral("enableRawExposure"), 0, enabledFound);
                rawExposure = main->options->getDouble(QStringLiteral("rawExposure"), 0, valueFound);
                // Counts only if both options were found and the switch is on.
                useRawExposure = enabledFound && enabled && valueFound;
            }
        }
        const QString icc =
            QDir(globals->generatedProfilesFolder()).absoluteFilePath(base + QStringLiteral(".icc"));
        // A folder that cannot be made fails the write into it, which says so.
        (void)QDir().mkpath(globals->generatedProfilesFolder());
        // The measurements are passed as a bare name without folder or suffix, which colprof
        // resolves against the working directory set above.
        const QStringList args = colprofArguments(
            reader != nullptr, reader ? reader->make() : QString(), reader ? reader->model() : QString(),
            QString(version->row().name), useRawExposure, rawExposure, QString::fromLatin1(chart.name), icc,
            QFileInfo(ti3).completeBaseName());
        runProgram(process, QStringLiteral("colprof"), QDir(m_binFolder).filePath(QStringLiteral("colprof")), args,
                   kColprofWaitMs);
        return icc;
    } catch (const IBError& e) {
        // The state is tested first because waitForFinished also returns false when nothing is
        // running. A program still alive gets the colprof limit to end by itself before it is
        // killed.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(kColprofWaitMs)) {
            process.kill();
            (void)process.waitForFinished(5000);  // killed: what it answers changes nothing of the failure
        }
        process.close();
        e.printMessage();
        return QString();
    }
}
