/*
 * Lets a test run the lens code against throwaway folders and then look inside it. LensSandbox
 * points the process-wide globals at a temporary folder, from which the LensProfile path functions
 * then derive their results. The XML builders return fragments that lenseDb wraps into a whole
 * document and writeText puts on disk. InspectableLensDB reads the private indexes, in part under
 * the database's own mutex, and LogLines replaces Qt's message handler, whose collected lines are
 * shared by the whole process.
 */
#pragma once
// Shared set-up of the lens database tests: a library globals object whose system and user
// folders lie in a temporary folder, a database that exposes its indexes and checks its
// invariants, profile text builders and a collector of log lines.

#include "../../Globals/tests/XdgSandbox.h"

#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "lens/LensDB.h"
#include "lens/LensDbPrivate.h"
#include "lens/LensProfile.h"
#include "Options/OptionList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <memory>
#include <ostream>

// GoogleTest finds this overload through QString's namespace and prints a failed comparison as
// quoted text instead of a list of characters.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A database whose indexes the tests can read, and a check of the invariants that must hold
// after every public operation.
class InspectableLensDB : public LensDB
{
public:
    // Takes no lock, so it suits tests in which no other thread uses the database.
    LensDbPrivate& p() { return *d; }
    std::recursive_mutex& mutex() { return d->mutex; }

    // The names are copied under the lock, so the result outlives later changes to the index.
    std::vector<std::string> namesUnder(const std::string& mount)
    {
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        std::vector<std::string> names;
        auto range = d->lensIndex.equal_range(mount);
        for (auto it = range.first; it != range.second; ++it)
            names.push_back(it->second.name);
        return names;
    }

    // The pointer leads into the index and is good only while that entry exists. Names are
    // compared exactly, and null means that the mount does not hold the name.
    const LensNode* stored(const std::string& mount, const std::string& name)
    {
        auto range = d->lensIndex.equal_range(mount);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.name == name)
                return &it->second;
        return nullptr;
    }

    // Returns one line per broken rule, so an empty list means that all of them hold.
    QStringList invariantViolations()
    {
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        QStringList out;
        for (const auto& entry : d->cameraIndex) {
            const CameraNode& c = entry.second;
            if (c.exifMaker.empty() || c.model.empty() || c.mounts.empty() || c.skip)
                out << QStringLiteral("camera %1").arg(QString::fromStdString(entry.first));
            // The key is maker and model run together, "NIKON" and "D700" giving "NIKOND700". An
            // entry whose maker is edited in place would keep a stale key.
            if (entry.first != c.exifMaker + c.model)
                out << QStringLiteral("camera key %1").arg(QString::fromStdString(entry.first));
        }
        std::map<std::string, std::set<std::string>> namesPerMount;
        for (const auto& entry : d->lensIndex) {
            const LensNode& l = entry.second;
            const QString name = QString::fromStdString(l.name);
            if (l.mounts.empty() || l.skip)
                out << QStringLiteral("lens %1 mounts/skip").arg(name);
            // Stored names carry the aperture as "f/2.8", so a leftover "mm F" means that a name
            // got in without being rewritten.
            if (name.contains(QLatin1String("mm F")))
                out << QStringLiteral("lens %1 name").arg(name);
            if (!l.converterDetected && std::fabs(l.converterFactor - 1) > 1e-9)
                out << QStringLiteral("lens %1 converter").arg(name);
            // Generic because the three lists hold different types that share a focal member.
            // Equal neighbours pass; only a falling focal length counts as disorder.
            auto sorted = [](const auto& list) {
                for (size_t i = 1; i < list.size(); ++i)
                    if (list[i].focal < list[i - 1].focal)
                        return false;
                return true;
            };
            if (!sorted(l.distortion) || !sorted(l.vignetting) || !sorted(l.chromaticAberration))
                out << QStringLiteral("lens %1 order").arg(name);
            if (!namesPerMount[entry.first].insert(l.name).second)
                out << QStringLiteral("lens %1 twice under %2").arg(name, QString::fromStdString(entry.first));
        }
        for (const auto& entry : d->lensNameIndex)
            for (const LensNode* pointer : entry.second) {
                // Compares addresses without following the pointer, so a dangling one can be
                // reported without reading freed memory.
                bool inIndex = false;
                for (const auto& e : d->lensIndex)
                    inIndex = inIndex || &e.second == pointer;
                if (!inIndex)
                    out << QStringLiteral("dangling pointer for %1").arg(QString::fromStdString(entry.first));
            }
        return out;
    }
};

// Collects log lines (any thread) while it lives.
class LogLines
{
public:
    LogLines()
    {
        // The lines are static, so a second collector empties what the first one has gathered.
        // Collectors must end in reverse order of creation for the right handler to come back.
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines() { qInstallMessageHandler(m_previous); }
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }
    // Counts lines that contain the part, not occurrences within a line.
    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    bool has(const QString& part) const { return count(part) > 0; }

private:
    // Static because Qt takes a plain function pointer. Messages are not passed on to the previous
    // handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        QMutexLocker lock(&s_mutex);
        s_lines << text;
    }
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

inline bool writeText(const QString& path, const QByteArray& content)
{
    // Its result is not checked: if the folder cannot be made, opening the file fails and the
    // function returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// A missing file and an empty one both give an empty array.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The body goes in unescaped, so callers must write & and < as entities themselves.
inline QByteArray lenseDb(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LenseDb>\n" + body + "</LenseDb>\n";
}

inline QByteArray cameraXml(const QByteArray& maker, const QByteArray& model, const QList<QByteArray>& mounts,
                            double crop = 1.0)
{
    QByteArray x = "<Camera><Maker>" + maker + "</Maker><Model>" + model + "</Model><CropMultiplier>" +
                   QByteArray::number(crop) + "</CropMultiplier>";
    for (const QByteArray& m : mounts)
        x += "<Mount>" + m + "</Mount>";
    return x + "</Camera>\n";
}

// A lens with distortion entries "focal:a:b:c" and a focal range.
inline QByteArray lensXml(const QByteArray& name, const QList<QByteArray>& mounts, double focalMin, double focalMax,
                          const QList<QByteArray>& distortion = {}, double crop = 1.0, double aperture = 0)
{
    QByteArray x = "<Lens><Model>" + name + "</Model>";
    for (const QByteArray& m : mounts)
        x += "<Mount>" + m + "</Mount>";
    x += "<FocalLength min=\"" + QByteArray::number(focalMin) + "\" max=\"" + QByteArray::number(focalMax) + "\"/>";
    x += "<Aperture>" + QByteArray::number(aperture) + "</Aperture>";
    x += "<CropMultiplier>" + QByteArray::number(crop) + "</CropMultiplier><CorrectionCoefficients>";
    for (const QByteArray& d : distortion) {
        // Every entry needs all four parts, as in "24:0.01:0:0"; with fewer the indexes below run
        // past the list.
        const QList<QByteArray> v = d.split(':');
        x += "<RadialDistortion focal=\"" + v[0] + "\" a=\"" + v[1] + "\" b=\"" + v[2] + "\" c=\"" + v[3] + "\"/>";
    }
    return x + "</CorrectionCoefficients></Lens>\n";
}

// Globals whose system and user folders are below a fresh temporary folder.
class LensSandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp before globals is set. GoogleTest makes a new fixture
        // for each test, hence a new folder too.
        ASSERT_TRUE(m_dir.isValid());
        m_globals.reset(new Globals);
        m_globals->systemHome = m_dir.path() + "/system";
        m_globals->userHome = m_dir.path() + "/user";
        globals = m_globals.get();
    }
    void TearDown() override
    {
        // Cleared before the object goes, so the pointer never refers to a deleted one. Members of
        // derived fixtures, such as a database, are destroyed later and find globals null.
        globals = nullptr;
        m_globals.reset();
    }
    QString root() const { return m_dir.path(); }
    // Must stay in step with LensProfile::systemHomePath, as the next one with userHomePath.
    QString systemLens() const { return m_dir.path() + "/system/Profiles/LensProfiles"; }
    QString userLens() const { return m_dir.path() + "/user/LensProfiles"; }
    QString modules() const { return m_dir.path() + "/user/Cameras (64-bit)"; }

    QTemporaryDir m_dir;
    std::unique_ptr<Globals> m_globals;
};
