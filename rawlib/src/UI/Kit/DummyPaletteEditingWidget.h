#pragma once
// A form that is never shown: it carries the library's dark palette, which the style copies once.

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

class Ui_DummyPaletteEditingWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* pushButton_3 = nullptr;
    QLabel* label_2 = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
    static QPalette formPalette();
};

class DummyPaletteEditingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DummyPaletteEditingWidget(QWidget* parent = nullptr);
    ~DummyPaletteEditingWidget() override;

    // How many forms were built in this process (the style builds one, once).
    static int constructions();

private:
    Ui_DummyPaletteEditingWidget* ui;
};
