#pragma once
// Globals whose user data and support folders are fresh temporary folders per test, an empty
// list of print queues, PDF printers of a chosen page, and a way to read the debug log.
#include "Utilities/BSettings.h"
#include "Globals/Globals.h"
#include "Print/PrintFormat.h"
#include "Print/PrintQueue.h"
#include "Utilities/Product.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Globals/tests/XdgSandbox.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QTemporaryDir>
#include <QtPrintSupport/QPrinter>

#include <gtest/gtest.h>

#include <memory>

class PrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        savedHome = globals->userHome;
        savedSystem = globals->systemHome;
        globals->userHome = BString(home.path());
        globals->systemHome = BString(support.path());
        if (!globals->printQueues)
            globals->printQueues = new QList<PrintQueue*>;
        globals->printQueues->clear();
        savedLanguage = CurrentLanguage::get().index();
    }
    void TearDown() override
    {
        for (PrintQueue* q : *globals->printQueues)
            if (q->isOnHeap())
                delete q;
        globals->printQueues->clear();
        globals->userHome = savedHome;
        globals->systemHome = savedSystem;
        PrintQueue::s_runPrintDialog = nullptr;
        PrintQueue::s_getSaveFileName = nullptr;
        CurrentLanguage::set(Language(savedLanguage), true);
    }

    QString layouts() const { return home.path() + QStringLiteral("/layouts"); }

    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
    }

    QTemporaryDir home;
    QTemporaryDir support;
    BString savedHome, savedSystem;
    int savedLanguage = 0;
};

// A printer writing PDF whose paper is `paper` millimetres with margins of `margin` on every
// side, at a resolution (dots per inch).
inline std::unique_ptr<QPrinter> pdfPrinter(QSizeF paper, double margin, int resolution = 300,
                                            const QString& file = QString())
{
    std::unique_ptr<QPrinter> p(new QPrinter(QPrinter::HighResolution));
    p->setOutputFormat(QPrinter::PdfFormat);
    if (!file.isEmpty())
        p->setOutputFileName(file);
    p->setResolution(resolution);
    p->setPageSize(QPageSize(paper, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    p->setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
    return p;
}

// The rectangle of a cell as (left, top, right, bottom).
inline std::vector<int> corners(const PrintCell* c)
{
    return {c->rect.left(), c->rect.top(), c->rect.right(), c->rect.bottom()};
}
