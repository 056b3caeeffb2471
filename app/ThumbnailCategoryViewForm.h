// The form of a thumbnail view: the stack of groups, then a filler taking the space below.
#pragma once

#include <QCoreApplication>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

// Builds the fixed widget tree inside a scroll area: a contents widget holding a frame for the
// groups and, below it, an expanding filler. ThumbnailCategoryView inserts its group widgets into
// verticalLayout_2 and leaves the rest alone. setupUi() has to run before any pointer is used,
// since none is initialised earlier.
class Ui_ThumbnailCategoryView {
public:
    QWidget* scrollAreaWidgetContents;
    QVBoxLayout* verticalLayout;
    QFrame* contentsFrame;
    QVBoxLayout* verticalLayout_2;
    QFrame* filler;
    QVBoxLayout* verticalLayout_3;

    void setupUi(QScrollArea* view)
    {
        if (view->objectName().isEmpty())
            view->setObjectName(QStringLiteral("ThumbnailCategoryView"));
        view->resize(322, 359);
        view->setFrameShape(QFrame::NoFrame);
        view->setFrameShadow(QFrame::Plain);
        view->setLineWidth(0);
        // Lets the contents widget grow with the viewport; otherwise it would keep its own size
        // and the filler would have no spare height to take.
        view->setWidgetResizable(true);
        // Made without a parent; setWidget() at the end hands it to the view, which then owns the
        // whole tree.
        scrollAreaWidgetContents = new QWidget;
        scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
        scrollAreaWidgetContents->setGeometry(QRect(0, 0, 322, 359));
        verticalLayout = new QVBoxLayout(scrollAreaWidgetContents);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        contentsFrame = frame(scrollAreaWidgetContents, "contentsFrame");
        verticalLayout_2 = new QVBoxLayout(contentsFrame);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 1, 0, 0);
        verticalLayout->addWidget(contentsFrame);
        filler = frame(scrollAreaWidgetContents, "filler");
        filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        // A click on the empty area takes the focus, and key presses the filler does not handle
        // travel up to the view, which moves the selection.
        filler->setFocusPolicy(Qt::StrongFocus);
        filler->setStyleSheet(QStringLiteral("background-color: rgba(42,42,42,255);"));
        verticalLayout_3 = new QVBoxLayout(filler);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        verticalLayout->addWidget(filler);
        view->setWidget(scrollAreaWidgetContents);
        view->setWindowTitle(QCoreApplication::translate("ThumbnailCategoryView", "ScrollArea"));
    }

private:
    static QFrame* frame(QWidget* parent, const char* name)
    {
        auto* f = new QFrame(parent);
        f->setObjectName(QLatin1String(name));
        f->setFrameShape(QFrame::NoFrame);
        f->setFrameShadow(QFrame::Plain);
        f->setLineWidth(0);
        return f;
    }
};
