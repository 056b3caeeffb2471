#pragma once
// The status label of how many images the organize window's grid holds, how many are selected and
// how many the filter hides.

#include <QWidget>

#include <functional>

struct DbID;

class QLabel;

class CImageCountWidget : public QWidget
{
    Q_OBJECT
public:
    // The counts of the organize window's grid: the versions of the shown container, those that
    // pass the filter, and the visible selected ones. The organize window sets it when its
    // thumbnail view is built; false or unset: no such window.
    using CountSource = std::function<bool(int& total, int& shown, int& selected)>;
    static CountSource s_counts;
    // Whether that grid lists a version; unset: no such window.
    using ListsVersion = std::function<bool(const DbID& version)>;
    static ListsVersion s_lists;

    explicit CImageCountWidget(QWidget* parent = nullptr);

    QString text() const;

    // Called after every recount: the grid may show other versions.
    void setRecountListener(std::function<void()> listener) { m_recounted = std::move(listener); }

public Q_SLOTS:
    void imageCountChanged();

private:
    QLabel* m_label;
    std::function<void()> m_recounted;
};
