// The main window's RAW panel: shows whether the current image is a supported raw file with its
// camera and lens, switches the raw record on and lens correction, asks for the RAW editor and
// chooses, in its header menu, what happens when raw files are opened.
#pragma once

#include "GenericToolWidget.h"
#include "LMVPlatform.h"

#include <QSharedPointer>

class Ui_RAWAdjustmentsWidget;
class QAction;
class QActionGroup;
class QMenu;
class QWidgetAction;

// Values of the setting "AlwaysOpenRawEditor".
enum RawEditorDisplayOption { ALWAYS = 0, NEVER = 1, ASK = 2 };

class RAWAdjustmentsWidget : public GenericToolWidget {
    Q_OBJECT
public:
    enum EditorMode { SingleFile = 0, AllFiles = 1 };
    Q_ENUM(EditorMode)

    explicit RAWAdjustmentsWidget(QWidget* parent = nullptr);
    ~RAWAdjustmentsWidget() override;

    void fillParamsRaw(QSharedPointer<LMVRAWParams> params);
    void readParamsRaw(QSharedPointer<LMVRAWParams> params);
    void postApplyRaw(QSharedPointer<LMVRAWParams> params);
    void setRawProperties(bool isRaw, const QString& camera, const QString& lens);
    QWidgetAction* createTextSeparator(const QString& text);

    Ui_RAWAdjustmentsWidget* form() const { return ui; }
    QMenu* rawMenu() const { return m_rawMenu; }
    QAction* openInRawEditorAction() const { return m_openInRawEditorAction; }
    QAction* openInMainWindowAction() const { return m_openInMainWindowAction; }
    QAction* askOnOpenAction() const { return m_askOnOpenAction; }
    QAction* showAction() const { return m_showAction; }
    bool rawSupported() const { return m_rawSupported; }

signals:
    void changed();
    void requestEditor(RAWAdjustmentsWidget::EditorMode mode);

public slots:
    void helpButtonClicked();
    void on_RawRadioButton_toggled(bool checked);

private:
    Ui_RAWAdjustmentsWidget* ui;
    bool m_rawSupported = false;
    QActionGroup* m_rawActionGroup = nullptr;
    QAction* m_openInMainWindowAction = nullptr;
    QAction* m_openInRawEditorAction = nullptr;
    QAction* m_askOnOpenAction = nullptr;
    QMenu* m_rawMenu = nullptr;
    QAction* m_showAction = nullptr;
};
