#pragma once
// Line edit helpers: a read-only view that selects its whole text on focus, and a red error look
// with an optional error tool tip.

#include <QObject>
#include <QString>

class QLineEdit;

class AutoSelectingTextViewController : public QObject
{
    Q_OBJECT
public:
    AutoSelectingTextViewController(QLineEdit& edit, QObject* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void onTextChanged();

private:
    QLineEdit& m_edit;
};

class LineEditErrorStateController : public QObject
{
    Q_OBJECT
public:
    LineEditErrorStateController(QLineEdit& edit, QObject* parent);
    void setErrorToolTip(QString toolTip);

public slots:
    void setError();
    void resetError();

private:
    QLineEdit& m_edit;
    QString m_errorToolTip;
    QString m_savedToolTip;
    bool m_errorShown = false;
};
