// The RAW editor: a separate application-modal window in which raw files are developed before
// correction. It works on working copies of the images it is given (raw records with bPreview
// set), one image at a time under its own file manager and loader, and announces the result with
// closed(): the map of originals to copies after "Open", an empty map otherwise. It deletes
// itself through the event loop once closed() has been handled.
#pragma once

#include "LmvImage.h"

#include <QFuture>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMetaObject>

class ImageLoader;
class OpenFileManager;
class Ui_RawEditorWindow;

using RawEditorCopies = QMap<SharedLmvImage, SharedLmvImage>;

class RawEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit RawEditorWindow(QWidget* parent = nullptr);
    ~RawEditorWindow() override;

    void setImages(QList<SharedLmvImage> images);
    void setImages(QList<SharedLmvImage> images, SharedLmvImage selected);

    // Read-outs.
    Ui_RawEditorWindow* form() const { return ui; }
    OpenFileManager* fileManager() const { return m_fileManager; }
    ImageLoader* loader() const { return m_loader; }
    SharedLmvImage currentImage() const { return m_currentImage; }
    SharedLmvImage displayedImage() const { return m_displayedImage; }
    RawEditorCopies copies() const { return m_copies; }
    QFuture<void> displayChain() const { return m_displayChain; }
    QSharedPointer<LMVRAWParams> copiedRawParams() const { return m_copiedRawParams; }

signals:
    void closed(RawEditorCopies changes);

public slots:
    void setCurrentImage();
    void updateControls(QSharedPointer<LMVRAWParams> params);
    void updateCurrentImageRawSettings();
    void toggleRightToolBar(bool visible);
    void on_actionCopySettings_triggered();
    void on_actionPasteSettings_triggered();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupShortcuts();
    void displayPage(QList<SharedLmvImage> page);
    void connectCurrentImage(const SharedLmvImage& image);
    void forgetCurrentImage();
    void updateRawWidget();
    void fillHistogram();
    void toggleSidePanels();
    void updateSyncControls(int index);

    Ui_RawEditorWindow* ui;
    OpenFileManager* m_fileManager;
    ImageLoader* m_loader;
    QFuture<void> m_displayChain;
    SharedLmvImage m_currentImage;
    QList<QMetaObject::Connection> m_currentImageConnections;
    RawEditorCopies m_copies;
    SharedLmvImage m_displayedImage;
    bool m_confirmed = false;
    bool m_closed = false;
    QSharedPointer<LMVRAWParams> m_copiedRawParams;
};

Q_DECLARE_METATYPE(RawEditorCopies)
