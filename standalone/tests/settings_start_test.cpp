// The two programs a user starts, on settings files that hold -1, 0, a huge number, NaN and a word
// under every key they read. The keys come from the programs themselves: a first start on empty
// settings lists every read the bounded reader traced (file, key, range), and each later start
// finds all of them poisoned (a key that only a poisoned start reads joins the next round). Each
// start must show its window and end as the user closes it, and every value handed out must lie
// in the range its read named.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// One read as the trace gives it.
struct Read {
    QString file, key, kind, low, high, value;
};

// What a start left: how it ended, whether its window showed, what it read.
struct Start {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QStringList marks;
    QList<Read> reads;
    QString output;
};

class Sandbox {
public:
    Sandbox()
    {
        m_env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
            const QString folder = m_dir.path() + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            m_env.insert(QLatin1String(name), folder);
        }
        QDir().mkpath(m_dir.path() + QStringLiteral("/work"));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lmv.settings.reads.debug=true"));
        m_env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LMV_CLOSE_WHEN_SHOWN_MODULE));
        m_env.insert(QStringLiteral("LMV_CLOSE_WHEN_SHOWN_MARK"), mark());
    }

    QString path() const { return m_dir.path(); }
    QString mark() const { return m_dir.path() + QStringLiteral("/mark"); }

    // The program started in the sandbox until it ends (or a generous bound that only a hang meets).
    Start run(const QString& program, const char* windowClass, const QString& picture = QString())
    {
        for (const QString& log : logs())
            QFile::remove(log);
        QFile::remove(mark());
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("LMV_CLOSE_WHEN_SHOWN"), QLatin1String(windowClass));
        if (!picture.isEmpty())
            env.insert(QStringLiteral("LMV_CLOSE_WHEN_SHOWN_PICTURE"), picture);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path() + QStringLiteral("/work"));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, QStringList());
        Start s;
        s.finished = p.waitForStarted(-1) && p.waitForFinished(-1);
        s.status = p.exitStatus();
        s.code = p.exitCode();
        s.output = QString::fromUtf8(p.readAll());
        QFile m(mark());
        if (m.open(QIODevice::ReadOnly))
            s.marks = QString::fromUtf8(m.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& log : logs())
            s.reads += readsIn(log);
        return s;
    }

    // Every key writes `poison` into its file, as a hand edit would leave it.
    void poison(const std::map<QString, QSet<QString>>& keys, const QString& poison)
    {
        for (const auto& file : keys) {
            QSettings store(file.first, QSettings::IniFormat);
            for (const QString& key : file.second)
                store.setValue(key, poison);
            store.sync();
        }
    }

private:
    QStringList logs() const
    {
        QStringList found;
        QDirIterator it(m_dir.path(), QStringList{QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    static QList<Read> readsIn(const QString& log)
    {
        QList<Read> out;
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const int at = line.indexOf(QStringLiteral("settings-read\t"));
            if (at < 0)
                continue;
            QString rest = line.mid(at);
            // The application's log puts the place of the line after the message.
            const int place = rest.lastIndexOf(QStringLiteral(" ("));
            if (place > 0 && rest.endsWith(QLatin1Char(')')))
                rest.truncate(place);
            const QStringList f = rest.split(QLatin1Char('\t'));
            if (f.size() == 7)
                out << Read{f.at(1), f.at(2), f.at(3), f.at(4), f.at(5), f.at(6)};
        }
        return out;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

// Whether the value handed out lies in the range the read named.
QString outOfRange(const Read& r)
{
    if (r.kind == QLatin1String("whole") || r.kind == QLatin1String("real")) {
        bool a = false, b = false, c = false;
        const double low = r.low.toDouble(&a), high = r.high.toDouble(&b), v = r.value.toDouble(&c);
        if (!a || !b || !c || !(v >= low) || !(v <= high))
            return QStringLiteral("%1 = %2 outside %3..%4").arg(r.key, r.value, r.low, r.high);
    } else if (r.kind == QLatin1String("flag")) {
        if (r.value != QLatin1String("true") && r.value != QLatin1String("false"))
            return r.key + QStringLiteral(" = ") + r.value;
    } else if (r.kind == QLatin1String("size") || r.kind == QLatin1String("point")) {
        const QRegularExpression pair(QStringLiteral("^(-?\\d+)[x,](-?\\d+)$"));
        const auto v = pair.match(r.value), low = pair.match(r.low), high = pair.match(r.high);
        if (!v.hasMatch() || !low.hasMatch() || !high.hasMatch())
            return r.key + QStringLiteral(" = ") + r.value;
        for (int i : {1, 2})
            if (v.captured(i).toInt() < low.captured(i).toInt() || v.captured(i).toInt() > high.captured(i).toInt())
                return QStringLiteral("%1 = %2 outside %3..%4").arg(r.key, r.value, r.low, r.high);
    } else if (r.kind == QLatin1String("choice")) {
        if (r.value.toInt() < 0)
            return r.key + QStringLiteral(" is none of its choices");
    }
    return QString();
}

// The programs' own settings files (not the system's, which the sandbox does not hold).
std::map<QString, QSet<QString>> keysOf(const QList<Read>& reads, const QString& sandbox)
{
    std::map<QString, QSet<QString>> keys;
    for (const Read& r : reads)
        if (r.file.startsWith(sandbox))
            keys[r.file].insert(r.key);
    return keys;
}

int count(const std::map<QString, QSet<QString>>& keys)
{
    int n = 0;
    for (const auto& f : keys)
        n += f.second.size();
    return n;
}

void startsOnEveryPoison(const QString& program, const char* windowClass, int fewestKeys, const char* pictureName)
{
    Sandbox sandbox;
    const Start clean = sandbox.run(program, windowClass);
    ASSERT_TRUE(clean.finished) << clean.output.toStdString();
    ASSERT_EQ(clean.status, QProcess::NormalExit) << clean.output.toStdString();
    ASSERT_EQ(clean.code, 0) << clean.output.toStdString();
    ASSERT_TRUE(clean.marks.contains(QStringLiteral("shown"))) << clean.marks.join('\n').toStdString();
    std::map<QString, QSet<QString>> keys = keysOf(clean.reads, sandbox.path());
    ASSERT_GE(count(keys), fewestKeys) << "the trace of the reads is missing";

    for (const char* poison : {"-1", "0", "99999999999", "1e300", "nan", "text"}) {
        SCOPED_TRACE(poison);
        // A key that only a start on poisoned values reads is poisoned in the next round.
        for (int round = 0; round < 4; ++round) {
            sandbox.poison(keys, QString::fromLatin1(poison));
            // A picture of the window on the first poison (kept where LMV_SETTINGS_START_PICTURES
            // names a folder, to look at).
            const QString folder = qEnvironmentVariable("LMV_SETTINGS_START_PICTURES", sandbox.path());
            const QString picture =
                round == 0 && QByteArray(poison) == "-1" ? folder + QLatin1Char('/') + pictureName : QString();
            const Start s = sandbox.run(program, windowClass, picture);
            ASSERT_TRUE(s.finished) << "no end after the window was closed:\n" << s.output.toStdString();
            ASSERT_EQ(s.status, QProcess::NormalExit) << s.output.toStdString();
            EXPECT_EQ(s.code, 0) << s.output.toStdString();
            EXPECT_TRUE(s.marks.contains(QStringLiteral("shown"))) << s.marks.join('\n').toStdString();
            if (!picture.isEmpty()) {
                const QImage shot(picture);
                EXPECT_FALSE(shot.isNull());
            }
            QStringList outside;
            for (const Read& r : s.reads) {
                const QString why = outOfRange(r);
                if (!why.isEmpty())
                    outside << why;
            }
            EXPECT_TRUE(outside.isEmpty()) << outside.join('\n').toStdString();
            const int before = count(keys);
            for (const auto& f : keysOf(s.reads, sandbox.path()))
                keys[f.first].unite(f.second);
            if (count(keys) == before || ::testing::Test::HasFailure())
                break;
        }
    }
}

}  // namespace

TEST(SettingsStart, DorrinStartsOnAnyValueUnderEveryKeyItReads)
{
    startsOnEveryPoison(QStringLiteral(LMV_STAGE_DIR "/bin/dorrin"), "FramelessDialog", 100, "dorrin.png");
}

TEST(SettingsStart, TheApplicationStartsOnAnyValueUnderEveryKeyItReads)
{
    startsOnEveryPoison(QStringLiteral(LMV_STAGE_DIR "/bin/LumivantOmnis"), "LMVMainWindow", 20, "application.png");
}
