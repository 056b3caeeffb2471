// What a batch queue asks before images are queued on it: a job name, a destination, a source,
// and for copies that are imported, the catalogue folder ("library") that receives them.
#include "Batch/BatchQueue.h"

#include "UI/Trees/DBDialog.h"
#include "UI/Trees/DBView.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

namespace {
const char* const kUuidKey = "/Dialogs/CopyOutput/LibraryUuid";
const char* const kIdKey = "/Dialogs/CopyOutput/LibraryID";
const char* const kLocKey = "/Dialogs/CopyOutput/LibraryLoc";

// The rename tokens that expand to the job's sequence number and name.
bool namesJob(const QString& text)
{
    return text.contains(QLatin1String("jobseq"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("jobname"), Qt::CaseInsensitive);
}

// A catalogue the manager knows by that unique id and has mounted; its index, or 0.
DbIndex usableCatalogue(const QString& uuid)
{
    if (uuid.isEmpty())
        return 0;
    DbManager* manager = DbManager::instance();
    const DbSpec spec = manager->spec(QUuid(uuid));
    // A catalogue that is known but not mounted is refused too. Index 0 means none, so callers can
    // test the result directly in an if.
    if (spec == DbSpec::Invalid || !manager->mounted().contains(spec.index))
        return 0;
    return spec.index;
}

QSettings* settings() { return globals ? &globals->settings : nullptr; }
} // namespace

// Searches the destination, then the sub-folder and rename pattern of each output, and stops at
// the first hit. A rename of "[vname]_[jobseq]" needs a job name; a destination of "/out/job" does
// not, since neither token occurs in it.
bool BatchQueue::needsJobName()
{
    if (namesJob(dstdir.toQString()))
        return true;
    for (OutputFormat* record : qAsConst(outputs)) {
        if (!record)
            continue;
        if (namesJob(record->subdir.toQString()) || namesJob(record->rename.toQString()))
            return true;
        if (record->getType() == OutputFormat::copy) {
            auto* copy = static_cast<CopyOutputFormat*>(record);
            const ImportSettings& s = copy->importSettings;
            // The folder template counts only for a copy that is imported with moveCopy 3 and
            // organize 2. With organize 1, even the template "[jobname]" asks for nothing.
            if (copy->importaftercopy && s.moveCopy == 3 && s.organize == 2 && namesJob(s.folderTemplate))
                return true;
        }
    }
    return false;
}

bool BatchQueue::needsDstDir() { return dstdirmode == 2 || dstdirmode == 3; }

bool BatchQueue::needsSrcDir() { return srcdirmode == 2; }

// Checks the import location of each copy output that is to be imported. One failure makes the
// result false, but the loop goes on, so later records still get their check.
bool BatchQueue::promptForLibrary(bool keepAnswer)
{
    bool result = true;
    // No dialog runs while the queue mutex is held: the batch controller may wait for it.
    m_mutex.lock();
    for (int i = 0; i < outputs.size(); ++i) {
        OutputFormat* record = outputs.at(i);
        if (!record || record->getType() != OutputFormat::copy)
            continue;
        auto* copy = static_cast<CopyOutputFormat*>(record);
        if (!copy->importaftercopy)
            continue;
        // Noted before the check because checkImportLocation() clears the flag after a valid
        // answer. Without this value the flag could not be put back below, and the record would
        // not ask again next time.
        const bool prompt = copy->promptforlibrary;
        m_mutex.unlock();
        const bool ok = copy->checkImportLocation();
        m_mutex.lock();
        if (!ok) {
            qDebug("Problem with import location. Image won't be imported");
            // Only this record loses its import; it is also passed over by later calls, as the
            // test at the top of the loop skips it.
            copy->importaftercopy = false;
            result = false;
        } else if (!keepAnswer) {
            copy->promptforlibrary = prompt;
        }
    }
    m_mutex.unlock();
    return result;
}

// Tries the record's own catalogue, then the one remembered in the settings, then falls back to
// the first catalogue as a proposal. The first two pass without a dialog unless promptforlibrary
// is set; the fallback has to be confirmed in the dialog. True leaves a chosen library in the
// record, false leaves its library fields cleared.
bool CopyOutputFormat::checkImportLocation()
{
    ImportSettings& s = importSettings;
    const bool prompt = promptforlibrary;
    unsigned long long container = 0;
    DbIndex catalogue = 0;
    bool found = false;

    if (DbIndex own = usableCatalogue(s.libraryUuid)) {
        container = s.libraryID;
        catalogue = own;
        found = true;
    } else if (QSettings* store = settings()) {
        const QString uuid = lmv::readText(*store, QLatin1String(kUuidKey));
        // The remembered library is copied into the record at once, so a record that does not ask
        // leaves with all three fields filled.
        if (DbIndex remembered = usableCatalogue(uuid)) {
            s.libraryUuid = QUuid(uuid).toString();
            // Written as 64 bits, so read as 64 bits: a container id above 2^31 must come back.
            s.libraryID = quint64(lmv::readWhole64(*store, QLatin1String(kIdKey), 1, 0,
                                                   std::numeric_limits<qlonglong>::max()));
            s.libraryLoc = lmv::readText(*store, QLatin1String(kLocKey));
            container = s.libraryID;
            catalogue = remembered;
            found = true;
        }
    }
    // A container of 0 still passes, because a catalogue that was found has a non-zero index.
    if (found && (container != 0 || catalogue != 0)) {
        if (!prompt)
            return true;
    } else {
        // Nothing usable was found, so container 1 of the first catalogue is proposed, with a
        // location such as "/Main". With no catalogue at all both numbers are 0 and the dialog
        // opens without a preselection.
        const DbSpec first = DbManager::instance()->firstSpec();
        if (first != DbSpec::Invalid) {
            catalogue = first.index;
            container = 1;
            s.libraryLoc = QStringLiteral("/") + first.name.toQString();
        } else {
            catalogue = 0;
            container = 0;
        }
    }

    qDebug("Copy queue prompting for a library location");
    DBDialog dialog(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowTitle(QCoreApplication::translate("QObject", "Choose import location for the Library"));
    if (container != 0 && catalogue != 0 && dialog.view)
        dialog.view->openToID(DbID(catalogue, container), 1);
    if (dialog.exec() == 1) {
        const DbID chosen = dialog.view ? dialog.view->selectedContainerId : DbID();
        // Stored before the choice is checked; an invalid choice falls through to the clearing at
        // the end.
        s.libraryID = chosen.id;
        s.libraryLoc = dialog.view ? dialog.view->selectedPath.toQString() : QString();
        if (chosen.id != 0 && chosen.db != 0) {
            const DbSpec spec = DbManager::instance()->spec(DbIndex(chosen.db));
            if (spec != DbSpec::Invalid)
                s.libraryUuid = spec.guid.toString();
            // Reached only with a valid container, so a cancelled or invalid dialog leaves the
            // remembered library in the settings untouched.
            promptforlibrary = false;
            if (QSettings* store = settings()) {
                store->setValue(QLatin1String(kUuidKey), s.libraryUuid);
                store->setValue(QLatin1String(kIdKey), quint64(s.libraryID));
                store->setValue(QLatin1String(kLocKey), s.libraryLoc);
            }
            return true;
        }
        qDebug("Invalid library location");
    } else {
        qDebug("Library prompt cancelled");
    }
    // Cancelled and invalid answers both end here. All three fields are cleared together so that
    // the record does not keep part of an earlier or proposed library.
    s.libraryUuid.clear();
    s.libraryLoc.clear();
    s.libraryID = 0;
    return false;
}
