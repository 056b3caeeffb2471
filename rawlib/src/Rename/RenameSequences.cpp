// The renaming engine's sequence counters: sessions under the engine's lock, and the counters
// file "sequences.txt" (key|||value lines in the locale's encoding).

#include "Rename/Rename.h"

#include "Globals/Globals.h"
#include "Rename/TextFileCommit.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>

namespace {
const QString kSeparator = QStringLiteral("|||");
}

QString Rename::sequencesPath()
{
    if (!globals)
        return QString();
    return QString(globals->userHome) + QLatin1String("/sequences.txt");
}

bool Rename::sessionStart(bool newSequence, bool dryRun)
{
    m_mutex.lock();
    m_newSequence = newSequence;
    m_dryRun = dryRun;
    m_sessionJobKey.clear();
    m_sessionQueueKey.clear();
    m_seqUsed = m_cseqUsed = m_rseqUsed = false;
    return true;
}

bool Rename::sessionEnd()
{
    if (!m_dryRun) {
        if (!m_sessionJobKey.isEmpty())
            m_hash[m_sessionJobKey] += 1;
        if (!m_sessionQueueKey.isEmpty())
            m_hash[m_sessionQueueKey] += 1;
        if (m_seqUsed)
            m_hash[QStringLiteral("seq")] += 1;
        if (m_cseqUsed)
            m_hash[QStringLiteral("cseq")] += 1;
        if (m_rseqUsed)
            m_hash[QStringLiteral("rseq")] += 1;
    }
    m_mutex.unlock();
    return true;
}

void Rename::restartJobSequence(const QString& job)
{
    // A session that reads no counter advances none; it only holds the engine's lock.
    sessionStart(false, false);
    m_hash.insert(QStringLiteral("job:") + job, 1);
    sessionEnd();
}

int Rename::readGlobalCounter(const QString& key, bool& used)
{
    auto it = m_hash.find(key);
    if (it == m_hash.end())
        it = m_hash.insert(key, 1);
    used = !m_dryRun;
    return it.value();
}

int Rename::readJobOrQueueCounter(const QString& key, bool lowerWhenNewInDryRun)
{
    initSequence(key);
    const int value = m_hash.value(key);
    if (lowerWhenNewInDryRun) {
        m_sessionJobKey = key;
        // A preview must not leave a counter behind for a job that had none.
        if (m_newSequence && m_dryRun)
            decreaseSequence(key);
    } else {
        m_sessionQueueKey = key;
    }
    return value;
}

void Rename::initSequence(QString key)
{
    if (m_hash.contains(key))
        return;
    m_hash.insert(key, 1);
    m_newSequence = true;
}

int Rename::increaseSequence(QString key)
{
    return m_hash[key] += 1;
}

int Rename::decreaseSequence(QString key)
{
    const int old = m_hash.value(key, 0);
    if (old <= 1 && key.startsWith(QLatin1String("job:"))) {
        m_hash.remove(key);
        return old - 1;
    }
    m_hash[key] = old - 1;
    return old - 1;
}

void Rename::loadHash()
{
    QFile file(sequencesPath());
    if (!sequencesPath().isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_hash.clear();
        QTextStream in(&file);
        in.setCodec(QTextCodec::codecForLocale());
        QString line;
        while (in.readLineInto(&line)) {
            const int at = line.indexOf(kSeparator);
            if (at < 0)
                continue;
            // What the Sequences page offers: a counter past int would overflow at the next name.
            const QString key = line.left(at);
            m_hash.insert(key, lmv::wholeFrom(line.mid(at + kSeparator.size()), key, 0, 0, kMostSequence));
        }
    }
    for (const char* key : {"seq", "cseq", "rseq"}) {
        if (!m_hash.contains(QLatin1String(key)))
            m_hash.insert(QLatin1String(key), 1);
    }
}

bool Rename::saveHash()
{
    const QString path = sequencesPath();
    if (path.isEmpty())
        return false;
    QString text;
    for (auto it = m_hash.constBegin(); it != m_hash.constEnd(); ++it) {
        if (it.value() > 0)
            text += it.key() + kSeparator + QString::number(it.value()) + QLatin1Char('\n');
    }
    // Through a temporary file: a failed write keeps every counter of the old file.
    QString error;
    if (TextFileCommit::write(path, QTextCodec::codecForLocale()->fromUnicode(text), &error))
        return true;
    qWarning().noquote() << "The rename sequences could not be saved in" << path << ":" << error;
    return false;
}
