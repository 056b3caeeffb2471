#pragma once
// The shortcut of one keyword: a window action of the main window whose trigger applies the
// keyword to the target images. Its text keeps the name the keyword had when it was made.

#include <QObject>
#include <QPointer>

class CKeyword;
class CKeywordsController;
#include <QAction>

class CKeywordAction : public QObject {
    Q_OBJECT
public:
    // The main window's id for actions without a fixed place.
    static const int kWindowActionId = 175;

    CKeywordAction(CKeyword* keyword, CKeywordsController* controller);
    ~CKeywordAction() override;

    QAction* action() const { return m_action; }

public Q_SLOTS:
    virtual void trigger();

private:
    CKeyword* m_keyword;
    CKeywordsController* m_controller;
    QPointer<QAction> m_action;
};
