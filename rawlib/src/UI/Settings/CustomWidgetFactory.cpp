/*
 * Builds the widgets named in a designer form by looking the class name up in one table of maker
 * functions and leaving unknown names to Qt's own loader. The table is shared by all factory
 * objects and can grow at run time, so a class has to be registered before a form that uses it is
 * loaded. After a maker has run, createWidget gives the new widget its object name.
 */
#include "UI/Settings/CustomWidgetFactory.h"

#include "UI/Panels/CColorWell.h"
#include "UI/Keywords/CKeywordSetsWidget.h"
#include "UI/Metadata/CMetadataWidget.h"
#include "UI/Presets/CPresetsWidget.h"
#include "UI/Metadata/KeywordSettingsWidget.h"
#include "lens/LensCorrectionWidget.h"
#include "UI/Panels/CIconButton.h"
#include "UI/Panels/CPositionGrid.h"
#include "UI/Settings/CSelectiveColorWidget.h"
#include "UI/Settings/CurvesWidget.h"
#include "UI/Settings/HistogramWidget.h"
#include "UI/Preferences/InputProfileWidget.h"
#include "UI/Settings/SettingsWidget.h"
#include "UI/Panels/SplineWidget.h"

// The table is a local static, built on the first call, so registerClass works even from another
// file's static initialiser. It is returned by reference for registerClass to change, and being a
// QMap it is walked in name order, not in order of registration.
QMap<QString, CustomWidgetFactory::Maker>& CustomWidgetFactory::classes()
{
    // HistogramWidget and logCurvesWidget get nullptr as their name, since createWidget sets it
    // afterwards.
    static QMap<QString, Maker> known = {
        {QStringLiteral("SettingsWidget"), [](QWidget* p) -> QWidget* { return new SettingsWidget(p); }},
        {QStringLiteral("HistogramWidget"), [](QWidget* p) -> QWidget* { return new HistogramWidget(p, nullptr); }},
        {QStringLiteral("logCurvesWidget"), [](QWidget* p) -> QWidget* { return new logCurvesWidget(p, nullptr); }},
        {QStringLiteral("CurvesWidget"), [](QWidget* p) -> QWidget* { return new CurvesWidget(p, nullptr); }},
        {QStringLiteral("CSelectiveColorWidget"), [](QWidget* p) -> QWidget* { return new CSelectiveColorWidget(p); }},
        {QStringLiteral("CPresetsWidget"), [](QWidget* p) -> QWidget* { return new CPresetsWidget(p); }},
        {QStringLiteral("CMetadataWidget"), [](QWidget* p) -> QWidget* { return new CMetadataWidget(p); }},
        {QStringLiteral("CKeywordSetsWidget"), [](QWidget* p) -> QWidget* { return new CKeywordSetsWidget(p); }},
        {QStringLiteral("KeywordSettingsWidget"),
         [](QWidget* p) -> QWidget* { return new KeywordSettingsWidget(QStringLiteral("keywordlist"), p); }},
        {QStringLiteral("InputProfileWidget"), [](QWidget* p) -> QWidget* { return new InputProfileWidget(p); }},
        {QStringLiteral("LensCorrectionWidget"), [](QWidget* p) -> QWidget* { return new LensCorrectionWidget(p); }},
        {QStringLiteral("CColorWell"), [](QWidget* p) -> QWidget* { return new CColorWell(p); }},
        {QStringLiteral("CIconButton"), [](QWidget* p) -> QWidget* { return new CIconButton(p); }},
        {QStringLiteral("IconGroupButton"), [](QWidget* p) -> QWidget* { return new IconGroupButton(p); }},
        {QStringLiteral("CPositionGrid"), [](QWidget* p) -> QWidget* { return new CPositionGrid(p); }},
        {QStringLiteral("SplineWidget"), [](QWidget* p) -> QWidget* { return new SplineWidget(p); }},
    };
    return known;
}

void CustomWidgetFactory::registerClass(const QString& className, Maker maker)
{
    // An entry under the same name is replaced, built-in ones included.
    classes().insert(className, std::move(maker));
}

CustomWidgetFactory::CustomWidgetFactory(QObject* parent) : QUiLoader(parent) {}

QWidget* CustomWidgetFactory::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    const auto it = classes().constFind(className);
    if (it == classes().constEnd())
        return QUiLoader::createWidget(className, parent, name);
    QWidget* w = it.value()(parent);
    // A registered maker may return null, which goes back to the caller as it is.
    if (w)
        w->setObjectName(name);
    return w;
}
