#pragma once
// A widget application, the library globals over a temporary user folder, and helpers that build
// keyword trees from path lists and describe them as text.
#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordsController.h"
#include "Commands/Commander.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "Globals/Globals.h"
#include "Utilities/Product.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kwtest {

inline QApplication* app()
{
    static int argc = 1;
    static char name[] = "rawlib_keywords_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        static QTemporaryDir xdg;
        // Offscreen unless a display was asked for (pictures under Xvfb).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(var, QFile::encodeName(xdg.path() + QLatin1Char('/') + QLatin1String(var)));
        auto* made = new QApplication(argc, argv);
        // The option and EXIF tables that field names, groups and keyword options come from.
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        return made;
    }();
    return instance;
}

// Every test gets a fresh user folder in English and an empty undo stack.
class UserFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(home.path());
        CurrentLanguage::set(Language(0), true);
        Commander::instance()->clear();
    }
    void TearDown() override { Commander::instance()->clear(); }

    QString localeFile(const QString& code, const QString& name) const
    {
        return home.path() + QStringLiteral("/locale/") + code + QLatin1Char('/') + name;
    }
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir home;
};

// A keyword named `name` holding `children`, not yet in any tree.
inline CKeyword* kw(const char* name, QList<CKeyword*> children = {})
{
    auto* k = new CKeyword(QString::fromUtf8(name), nullptr, false);
    for (CKeyword* c : children) {
        c->setParent(k);
        k->addChild(c, -1);
    }
    return k;
}

// Adds the levels of each path (";"-joined, no leading ";") under `root`, reusing existing levels.
inline void grow(CKeyword* root, const QStringList& paths)
{
    for (const QString& path : paths) {
        CKeyword* at = root;
        for (const QString& level : path.split(QLatin1Char(';'))) {
            const QList<CKeyword*> found = at->findChild(level);
            if (!found.isEmpty()) {
                at = found.first();
                continue;
            }
            auto* k = new CKeyword(level, at, false);
            at->addChild(k, -1);
            at = k;
        }
    }
}

// The tree as "name(child,child(grandchild))".
inline QString shape(const CKeyword* k)
{
    QString out = k->name();
    if (k->childCount() == 0)
        return out;
    QStringList parts;
    for (const CKeyword* c : k->children())
        parts << shape(c);
    return out + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

inline QString childNames(const CKeyword* k)
{
    QStringList names;
    for (const CKeyword* c : k->children())
        names << c->name();
    return names.join(QLatin1Char(','));
}

} // namespace kwtest
