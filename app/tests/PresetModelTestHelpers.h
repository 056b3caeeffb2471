// Helpers of the preset view tests: presets and groups made in place, a scene classifier of the
// tests' own, and answering the next modal dialog from a timer.
#pragma once

#include "Environment.h"
#include "ILMVAIEngine.h"
#include "Preset.h"
#include "PresetGroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <functional>

namespace presetview {

inline QSharedPointer<Preset> preset(const QString& name, int uid = 1, bool readOnly = false)
{
    QSharedPointer<Preset> p(new Preset);
    p->setName(name, QStringLiteral("user"));
    p->uid = uid;
    p->readOnly = readOnly;
    return p;
}

// A user group (named under "user") of writable presets with the given names.
inline PresetGroup* userGroup(const QString& name, const QStringList& presets)
{
    auto* g = new PresetGroup(name);
    int uid = 1;
    for (const QString& p : presets)
        g->appendPreset(preset(p, uid++));
    return g;
}

// A read-only group named per language, as the built-in files name theirs.
inline PresetGroup* builtInGroup(const QString& name, const QStringList& presets)
{
    auto* g = new PresetGroup;
    g->setName(name, QStringLiteral("en"));
    g->setReadOnly(true);
    g->builtIn = true;
    int uid = 100;
    for (const QString& p : presets)
        g->appendPreset(preset(p, uid++, true));
    return g;
}

// A classifier that is only there: the views switch their scene-category marks on for it.
class FakeClassifier : public ILMVAIEngine {
public:
    bool GetCategoryPresets(int*, char*) override { return false; }
};

// Installs a classifier for the life of the object.
struct ClassifierInstalled {
    ClassifierInstalled() { Environment::setAiEngine(&engine); }
    ~ClassifierInstalled() { Environment::setAiEngine(nullptr); }
    FakeClassifier engine;
};

// Once a modal dialog is up, runs `answer` on it (from the event loop the dialog runs). A dialog
// already answered (`previous`) may still be the active modal one for a moment: it is passed over.
// The waiting timer belongs to the application; a test that expects no dialog ends its wait with
// cancelDialogAnswers(), so no answer outlives what it refers to.
inline void answerNextDialog(std::function<void(QDialog*)> answer, QPointer<QDialog> previous = nullptr)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setObjectName(QStringLiteral("answerNextDialog"));
    QObject::connect(timer, &QTimer::timeout, [timer, answer, previous] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && previous && dialog == previous.data())
            dialog = nullptr;
        if (!dialog)
            return;  // however long it takes to come
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start(10);
}

// Ends every wait answerNextDialog left running.
inline void cancelDialogAnswers()
{
    for (QTimer* timer : QCoreApplication::instance()->findChildren<QTimer*>(QStringLiteral("answerNextDialog"),
                                                                            Qt::FindDirectChildrenOnly))
        delete timer;
}

inline void clickInNextDialog(const char* button)
{
    answerNextDialog([button](QDialog* d) {
        if (auto* b = d->findChild<QAbstractButton*>(QLatin1String(button)))
            b->click();
        else
            d->reject();
    });
}

}  // namespace presetview
