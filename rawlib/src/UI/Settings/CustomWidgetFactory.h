#pragma once
// The form loader of the tool panels: Qt's designer-file loader that also knows the library's own
// widget classes. Tool widgets built elsewhere add their class with `registerClass`.

#include <QMap>
#include <QUiLoader>

#include <functional>

class CustomWidgetFactory : public QUiLoader
{
    Q_OBJECT
public:
    using Maker = std::function<QWidget*(QWidget* parent)>;

    explicit CustomWidgetFactory(QObject* parent = nullptr);

    QWidget* createWidget(const QString& className, QWidget* parent = nullptr, const QString& name = QString()) override;

    // The library's classes, the built-in ones first.
    static QMap<QString, Maker>& classes();
    static void registerClass(const QString& className, Maker maker);
};
