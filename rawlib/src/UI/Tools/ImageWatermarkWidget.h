#pragma once
// The picture watermark panel: shows the picture that the hot version's current layer uses and
// imports a new one into the library's watermark picture folder, named by its content, writing
// the bare name into the layer's options as one undoable change.

#include <QString>
#include <QWidget>

#include <memory>

class AspectRatioKeepingLabel;
class AutoSelectingTextViewController;
class LineEditErrorStateController;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace XmpOptions {
class Tracker;
}

namespace Watermark {
// One import: copies the file into the folder under "<sha-1 of the content>.<lower-case suffix>"
// unless that file is there already, and can remove again only a copy it made itself.
class ImageCopier
{
public:
    explicit ImageCopier(const QString& source) : m_source(source) {}
    [[nodiscard]] bool copyIfAbsent();
    void removeIfCopied();
    const QString& fileName() const { return m_fileName; }

private:
    QString m_source;
    QString m_fileName;
    bool m_copied = false;
};
}

class Ui_ImageWatermark
{
public:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout;
    QLineEdit* imagePathView;
    QPushButton* importImageButton;
    AspectRatioKeepingLabel* imagePreviewLabel;

    void setupUi(QWidget* w);
    void retranslateUi(QWidget* w);
};

class ImageWatermarkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ImageWatermarkWidget(QWidget* parent = nullptr);
    ~ImageWatermarkWidget() override;

    bool importImage(const QString& path);
    bool replaceImagePathInTheUi(const QString& path, bool keepUiIfUnreadable);
    bool getXmpOptions(int& mode, QString& fileName);
    void storeImageFilenameInXmpOptions(const QString& fileName);

    Ui_ImageWatermark* form() const { return m_ui.get(); }
    XmpOptions::Tracker* tracker() const { return m_tracker; }

private Q_SLOTS:
    void showCurrentWatermarkInUi();
    void showImportDialog();

protected:
    // A critical message box; tests read the text instead.
    virtual void showCritical(const QString& text);

private:
    std::unique_ptr<Ui_ImageWatermark> m_ui;
    std::unique_ptr<LineEditErrorStateController> m_errorState;
    XmpOptions::Tracker* m_tracker = nullptr;
};
