#pragma once
// A named print queue: its printer object, its four print formats, the images waiting and being
// printed, and its settings, kept in a ".queue" file of the layouts folder. The item lists and
// the items' cleared-to-print flags live under one non-recursive mutex; everything else is
// changed on the GUI thread (the print controller and page tasks run there too).

#include "Utilities/BString.h"
#include "Print/PrintLayout.h"
#include "Batch/Queue.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <functional>

class PrintFormat;
class PrintProgressDialog;
class QPrinter;
class QWidget;

class PrintQueue : public Queue
{
public:
    enum printFormats { Custom = 0, FixedSize = 1, NxM = 2, Contact = 3 };
    static const int kFormatCount = 4;

    explicit PrintQueue(BString name);
    ~PrintQueue() override;
    PrintQueue(const PrintQueue&) = delete;
    PrintQueue& operator=(const PrintQueue&) = delete;

    QString name() override;
    bool doSaveQueue() override;
    int totalCount() const override;
    int activeCount() const override;
    int completedCount() const override;
    virtual bool isOnHeap();

    void setName(BString name);
    QStringList& names() { return m_names; }

    // ---- items ----
    void queueItem(PrintItem* item);
    void removeItem(PrintItem* item, bool alsoPrinting);
    void makeActiveItem(PrintItem* item);
    void setClearedToPrint(bool cleared);
    int clearedToPrintCount();
    int waitCount() const { return waiting.size(); }
    int getItemPriority(PrintItem* item);

    // ---- the queue file ----
    // "<user data folder>/layouts/<name>.queue"; "/", "\", control characters and a leading "."
    // of the name become "_", so that every name stays a file of the layouts folder.
    static QString buildFilename(QString name);
    static PrintQueue* loadQueue(QString path);
    bool loadQueue(QString path, PrintQueue* queue);
    void deleteQueue();
    // Deletes a queue that is off the list once the print controller has no page of it in flight
    // (checked again on the GUI thread); with no application object it is kept, not freed under its page.
    static void deleteWhenIdle(PrintQueue* queue);
    static void loadAllQueues();
    // The file saveQueue writes: the built-in queue's own, else the name's.
    QString storedFilename();

    // ---- printer ----
    void rebuildPrinter(bool force);
    void setDefaultMetrics(QString printerName);
    void setCustomPaperSizeProperty();
    void setMargins(double left, double top, double right, double bottom);
    void getMargins(double& left, double& top, double& right, double& bottom);
    void enablePrintingToFile(bool on);
    bool showGetPrintFileName();
    bool showPrintDialog(bool force);
    void checkShowPrintDialog();
    bool doShowPrintDialog();

    // ---- run control and the dialog ----
    bool continuousPrinting() const { return continuous; }
    void setPaused(bool paused);
    void doPause();
    void hitPrintButton();
    bool hasWorkToDo();
    void handlePrintError();
    void doCancel();
    void doRemove();
    bool isRunnable();
    PrintProgressDialog* dialog();
    // The dialog when it exists; never creates it.
    PrintProgressDialog* existingDialog() const;
    void updateDialog();
    void updateNumPages();
    void changeFormat(printFormats format);
    void regenLayout();
    void regenPreview();
    PrintLayout* layout();
    int numPages() const { return m_numPages; }

    // What the user interface would ask (the system dialogs and the file chooser); tests set
    // these to answer without a window. Null runs the real dialog.
    static std::function<int(QPrinter*, QWidget*)> s_runPrintDialog;
    static std::function<QString(const QString& caption, const QString& start, const QString& filter)> s_getSaveFileName;

    QMutex mutex;
    PrintLayout* currentLayout = nullptr;
    // The settings dialog, as a widget (PrintServices::dialogOf gives it its class).
    QPointer<QWidget> printDialog;
    bool paused = true;
    bool continuous = false;
    bool singleRun = true;
    int completed = 0;
    bool jobFinished = false;
    QPrinter* printer = nullptr;
    QList<PrintItem*> waiting;
    QList<PrintItem*> printing;
    QList<PrintItem*> preview; // refers to items of the other two lists
    int formatIndex = FixedSize;
    PrintFormat* formats[kFormatCount] = {nullptr, nullptr, nullptr, nullptr};
    int settingsMode = 0; // 0 current, 1 default, 2 controls, 3 file
    QString settingsFile;
    QString profileFile;
    bool ignoreCrop = false;
    bool preserveRotation = false;
    bool preserveCrop = false;
    int dpi = 300;
    bool printToFile = false;
    QString printFileName;
    QString presets; // relative preset paths joined with ","
    int dropCounter = 0;
    bool systemDialogPending = true;
    double paperWidth = -1;  // inches
    double paperHeight = -1;
    QString printerName;
    double topMargin = 0, leftMargin = 0, rightMargin = 0, bottomMargin = 0; // inches
    int orientation = 0;  // 0 portrait, 1 landscape
    int colorMode = 1;    // 0 greyscale, 1 colour
    int paperSource = 6;  // automatic
    int pageSize = 30;    // custom
    int copies = 1;

private:
    // Clears the flags of the waiting items from the first one's batch number on, at most
    // `limit` of them (all when negative).
    void clearFromFirstBatch(int limit);
    PrintLayout* regenCurrent();

    BString m_name;
    QStringList m_names;
    int m_numPages = 0;
};
