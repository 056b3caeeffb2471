#pragma once
// Lets the background work come to rest before the main window closes: batches are paused, print
// queues and imports cancelled, then the scheduler is polled until no task runs, at most
// kPolls times. The window cannot be closed by the user; it closes itself.

#include <QDialog>

#include <functional>

class QGridLayout;
class QLabel;

class Ui_WaitForShutDownDialog
{
public:
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout1 = nullptr;
    QLabel* m_label = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class WaitForShutDownDialog : public QDialog, public Ui_WaitForShutDownDialog
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;
    static constexpr int kPolls = 41;

    WaitForShutDownDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags);

    void init();
    bool done() const { return m_done; }

    // Test seams: the poll interval and the scheduler's halt (ResourceManagerStopper::haltAll).
    static int s_pollMs;
    static std::function<bool()> s_haltAll;

public slots:
    void timerExpired();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_done = false;
    int m_pollsLeft = kPolls - 1;
};
