// The frameless window of the main window: borders, title strip, the three window states and
// the geometry kept under "FramelessWindow/".
#include "UI/Kit/FramelessDialog.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "Globals/Globals.h"
#include "UI/Kit/IconUtilities.h"
#include "UI/Kit/KestravonStyle.h"
#include "Utilities/Product.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

void Utilities::minimizeFramelessWindow(QWidget& window)
{
    window.showMinimized();
}

namespace {
// These readers fall back when there is no globals object, so the frame can be built without
// stored settings.
bool flagSetting(const char* key, bool fallback)
{
    return globals ? lmv::readFlag(globals->settings, QLatin1String(key), fallback) : fallback;
}

QByteArray bytesSetting(const char* key)
{
    return globals ? lmv::readBytes(globals->settings, QLatin1String(key)) : QByteArray();
}

QRect rectSetting(const char* key)
{
    return globals ? lmv::readRect(globals->settings, QLatin1String(key)) : QRect();
}

bool hasSetting(const char* key)
{
    return globals && globals->settings.contains(QLatin1String(key));
}

QWidget* expanding(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return w;
}
} // namespace

FramelessDialog::FramelessDialog(QWidget* parent)
    : QWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, backgroundRole(), QColor(0x27, 0x27, 0x27));
    setPalette(pal);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("FramelessDialog"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setWindowIcon(IconUtilities::taskBarIcon());
    setWindowTitle(QStringLiteral("%1 %2").arg(Product::organizationName(), Product::applicationName()));

    // Made without a parent; it becomes the dialog's child when initGridLayout puts it into the
    // grid.
    m_content = new QWidget(nullptr);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);

    m_titleStrip = new DragableSystemMenu(this);
    if (globals && globals->style)
        globals->style->applyTo(m_titleStrip);
    auto* stripLayout = new QHBoxLayout(m_titleStrip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);

    auto* box = new QWidget(m_titleStrip);
    box->setObjectName(QStringLiteral("SystemButtons"));
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    // The stored value is the reverse of its key: closeEvent writes !m_maximized, so true means
    // the frame was not maximised.
    const bool notMaximized = flagSetting("FramelessWindow/Maximize", true);
    m_closeButton = new QToolButton(box);
    m_maxButton = new QToolButton(box);
    m_maxButton->setVisible(notMaximized);
    m_restoreButton = new QToolButton(box);
    m_restoreButton->setVisible(!notMaximized);
    m_minButton = new QToolButton(box);
    // Only the flag, the buttons and the grip are set here; the maximised size itself comes back
    // with the stored rectangle at the end of the constructor.
    if (!notMaximized) {
        m_maximized = true;
        setSizeGrip(false);
    }
    auto* spacer = new QWidget(box);
    spacer->setFixedWidth(8);
    spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    boxLayout->addWidget(spacer);
    boxLayout->addWidget(m_closeButton);
    boxLayout->addWidget(m_minButton);
    boxLayout->addWidget(m_maxButton);
    boxLayout->addWidget(m_restoreButton);
    boxLayout->addWidget(expanding(box));

    m_closeButton->setObjectName(QStringLiteral("apple_close"));
    m_minButton->setObjectName(QStringLiteral("apple_min"));
    m_restoreButton->setObjectName(QStringLiteral("apple_restore"));
    m_maxButton->setObjectName(QStringLiteral("apple_max"));
    m_closeButton->setToolTip(tr("Close"));
    m_minButton->setToolTip(tr("Minimize"));
    m_restoreButton->setToolTip(tr("Restore"));
    m_maxButton->setToolTip(tr("Maximize"));
    connect(m_closeButton, &QToolButton::clicked, this, &FramelessDialog::closeWnd);
    // maxWnd is overloaded, so a lambda picks the version. The false makes it keep the present
    // geometry for restoreWnd.
    connect(m_maxButton, &QToolButton::clicked, this, [this] { maxWnd(false); });
    connect(m_restoreButton, &QToolButton::clicked, this, &FramelessDialog::restoreWnd);
    connect(m_minButton, &QToolButton::clicked, this, &FramelessDialog::minWnd);

    auto* name = new QLabel(QStringLiteral("%1 %2 %3").arg(Product::organizationName(), Product::applicationName(),
                                                          Product::majorVersionStr()),
                            m_titleStrip);
    name->setObjectName(QStringLiteral("AppName"));
    auto* right = new QWidget(m_titleStrip);
    right->setObjectName(QStringLiteral("SystemButtonsSpacer"));
    stripLayout->addWidget(box);
    stripLayout->addWidget(expanding(m_titleStrip));
    stripLayout->addWidget(name);
    stripLayout->addWidget(expanding(m_titleStrip));
    stripLayout->addWidget(right);

    // The last run ended in full screen: the strip starts hidden, as setFullScreen would leave it,
    // and the earlier geometry is read back so that toggleFullScreen can return to it.
    if (flagSetting("FramelessWindow/fullscreen", false)) {
        m_titleStrip->hide();
        m_normalGeometry = bytesSetting("FramelessWindow/normalGeometry");
    }
    // The strip goes into the content column first, so whatever addWidget appends later lies below
    // it.
    m_contentLayout->addWidget(m_titleStrip);

    initGridLayout();

    DorrinMainWindow* main = globals ? globals->mainWindow : nullptr;
    // A layout keeps its menu bar above its cells, so the bar sits over the top border and the
    // title strip.
    if (main && main->menuBarWidget())
        m_grid.setMenuBar(main->menuBarWidget());
    if (main) {
        for (int id : {DorrinMainWindow::ACT_FULL_SCREEN, DorrinMainWindow::ACT_FULL_SCREEN_MENU})
            if (QAction* a = main->action(id))
                connect(a, &QAction::triggered, this, &FramelessDialog::toggleFullScreen);
        // Exit closes this frame rather than the main window, so it passes through closeEvent,
        // which stores the geometry and then asks the main window.
        if (QAction* exit = main->action(DorrinMainWindow::ACT_EXIT))
            connect(exit, &QAction::triggered, this, &QWidget::close);
    }

    // The restore rectangle must be set before the geometry below, since maxWnd(true) leaves it as
    // it is.
    if (hasSetting("FramelessWindow/preRect"))
        m_preRect = rectSetting("FramelessWindow/preRect");
    else
        initPreRect();

    // Data from saveGeometry carries the full-screen state too, so it is used for that case, and
    // the plain rectangle otherwise. With neither stored, the frame starts maximised, and the
    // first restoreWnd goes to m_preRect.
    if (flagSetting("FramelessWindow/fullscreen", false) && hasSetting("FramelessWindow/Geometry"))
        restoreGeometry(bytesSetting("FramelessWindow/Geometry"));
    else if (hasSetting("FramelessWindow/rect"))
        setGeometry(rectSetting("FramelessWindow/rect"));
    else
        maxWnd(true);
}

FramelessDialog::~FramelessDialog() = default;

// A 1920 by 1080 screen gives a left edge of (1920 - 920) / 2 = 500 and a top edge of (1080 - 650)
// / 2 = 215.
QRect FramelessDialog::defaultRect(const QSize& screen)
{
    return QRect((screen.width() - 920) / 2, (screen.height() - 650) / 2, 920, 650);
}

void FramelessDialog::initPreRect()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, the window's own size stands in for it, which puts the rectangle at 0, 0.
    m_preRect = defaultRect(screen ? screen->geometry().size() : QSize(920, 650));
}

// Builds a three by three grid with the content in the middle and a border piece in each outer
// cell. The constructor calls it; a further call would add eight more borders to the same cells.
void FramelessDialog::initGridLayout()
{
    m_grid.setContentsMargins(0, 0, 0, 0);
    m_grid.setSpacing(0);
    // setLayout makes the dialog the parent of a layout that is also a member. Members are
    // destroyed before the QWidget base deletes its children, so the grid has left the child list
    // by then.
    setLayout(&m_grid);
    m_grid.addWidget(new FrameBorder(this, FrameBorder::BorderTopLeft), 0, 0);
    m_grid.addWidget(new FrameBorder(this, FrameBorder::BorderTop), 0, 1);
    m_grid.addWidget(new FrameBorder(this, FrameBorder::BorderTopRight), 0, 2);
    m_grid.addWidget(new FrameBorder(this, FrameBorder::BorderLeft), 1, 0);
    m_grid.addWidget(m_content, 1, 1);
    m_grid.addWidget(new FrameBorder(this, FrameBorder::BorderRight), 1, 2);
    m_grid.addWidget(new FrameBorder(this, FrameBorder::BorderBottomLeft), 2, 0);
    m_grid.addWidget(new FrameBorder(this, FrameBorder::BorderBottom), 2, 1);
    m_grid.addWidget(new FrameBorder(this, FrameBorder::BorderBottomRight), 2, 2);
}

// The widget becomes a child of the content holder, which then owns it.
void FramelessDialog::addWidget(QWidget* widget)
{
    m_contentLayout->addWidget(widget);
}

// The grip belongs to the main window's status bar; without a main window or a status bar this
// does nothing.
void FramelessDialog::setSizeGrip(bool on)
{
    DorrinMainWindow* main = globals ? globals->mainWindow : nullptr;
    if (main && main->statusBar())
        main->statusBar()->setSizeGripEnabled(on);
}

void FramelessDialog::setFullScreen()
{
    m_titleStrip->hide();
    // Must come before showFullScreen, or the kept data would describe the full-screen window and
    // toggleFullScreen would have nothing to go back to.
    m_normalGeometry = saveGeometry();
    showFullScreen();
    setSizeGrip(false);
}

// Maximising here means filling the screen's available area and setting m_maximized. Qt's own
// window state is not touched, so ask isMaximizedFrame(), not isMaximized().
void FramelessDialog::maxWnd(bool firsttime)
{
    // Taken before the geometry changes below. Pass false only while the frame is not maximised,
    // or the restore rectangle becomes the maximised one; the hidden button and the double-click
    // test keep to this.
    if (!firsttime)
        m_preRect = geometry();
    m_maximized = true;
    // The screen under the window's centre is chosen; a centre that lies on no screen falls back
    // to the primary one.
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->availableGeometry());
    setSizeGrip(false);
    m_restoreButton->show();
    m_maxButton->hide();
}

void FramelessDialog::restoreWnd()
{
    m_maximized = false;
    // m_preRect is the geometry from before maxWnd(false), the stored or default one after a
    // start, or the last one a drag by border or strip left.
    setGeometry(m_preRect);
    m_maxButton->show();
    m_restoreButton->hide();
    setSizeGrip(true);
}

void FramelessDialog::minWnd()
{
    Utilities::minimizeFramelessWindow(*this);
}

// close() raises closeEvent, so the button and the exit action end the same way.
void FramelessDialog::closeWnd()
{
    close();
}

// The argument is ignored and the window's real state decides, so the two connected actions cannot
// get out of step with it.
void FramelessDialog::toggleFullScreen(bool)
{
    if (!isFullScreen()) {
        setFullScreen();
        return;
    }
    showNormal();
    m_titleStrip->show();
    // The data comes from setFullScreen, or from the settings after a start in full screen. Empty
    // data makes restoreGeometry return false and change nothing.
    restoreGeometry(m_normalGeometry);
    // Full screen leaves m_maximized alone, so a frame that was maximised before stays so and
    // keeps its grip off.
    if (!m_maximized)
        setSizeGrip(true);
}

// The state is stored before the main window is asked, so it is written even when the close is
// then refused.
void FramelessDialog::closeEvent(QCloseEvent* event)
{
    if (globals) {
        BSettings2& s = globals->settings;
        s.setValue(QStringLiteral("FramelessWindow/Geometry"), saveGeometry());
        s.setValue(QStringLiteral("FramelessWindow/rect"), geometry());
        // Stored reversed, as the constructor reads it.
        s.setValue(QStringLiteral("FramelessWindow/Maximize"), !m_maximized);
        s.setValue(QStringLiteral("FramelessWindow/fullscreen"), isFullScreen());
        s.setValue(QStringLiteral("FramelessWindow/normalGeometry"), m_normalGeometry);
        s.setValue(QStringLiteral("FramelessWindow/preRect"), m_preRect);
    }
    DorrinMainWindow* main = globals ? globals->mainWindow : nullptr;
    if (!main) {
        event->accept();
        return;
    }
    // The main window's close handling decides whether the frame closes.
    event->setAccepted(false);
    // sendEvent runs the main window's handler at once on this same event, so the accepted flag it
    // leaves is the one Qt reads for the frame.
    QApplication::sendEvent(main, event);
}

void FramelessDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QSize s = size();
    // A resize to the present size would be ignored, so the frame grows by one pixel each way and
    // goes back: 920 by 650, 921 by 651, 920 by 650.
    resize(s.width() + 1, s.height() + 1);
    resize(s);
    // Runs once control is back in the event loop; with this as its context, the call is dropped
    // if the dialog is gone by then.
    QTimer::singleShot(0, this, [this] { update(); });
}

// ---- FrameBorder ----

FrameBorder::FrameBorder(FramelessDialog* dialog, BorderType type)
    : QWidget(dialog)
    , m_dialog(dialog)
    , m_type(type)
{
    // An edge is 4 pixels thick and stretches along its side; the corners, in the default branch,
    // are fixed 4 by 4 squares.
    switch (type) {
    case BorderTop:
    case BorderBottom:
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        break;
    case BorderLeft:
    case BorderRight:
        setFixedWidth(4);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        break;
    default:
        setFixedSize(4, 4);
        break;
    }
}

// Tries each axis on its own copy, so one can be refused while the other goes through. From 920 by
// 650 at 100, 100, dragging the top left corner by (30, -10) would make the width 890, which is
// refused, and the height 660, which is taken: the top moves to 90 and the left edge stays at 100.
QRect FrameBorder::resized(const QRect& current, BorderType type, int dx, int dy)
{
    QRect r = current;
    const bool left = type == BorderLeft || type == BorderTopLeft || type == BorderBottomLeft;
    const bool right = type == BorderRight || type == BorderTopRight || type == BorderBottomRight;
    const bool top = type == BorderTop || type == BorderTopLeft || type == BorderTopRight;
    const bool bottom = type == BorderBottom || type == BorderBottomLeft || type == BorderBottomRight;
    QRect h = current;
    if (left)
        h.setLeft(h.left() + dx);
    if (right)
        h.setRight(h.right() + dx);
    if ((left || right) && h.width() > 900) {
        r.setLeft(h.left());
        r.setRight(h.right());
    }
    QRect v = current;
    if (top)
        v.setTop(v.top() + dy);
    if (bottom)
        v.setBottom(v.bottom() + dy);
    // The limit itself is refused: a height of 340 is dropped, 341 is kept.
    if ((top || bottom) && v.height() > 340) {
        r.setTop(v.top());
        r.setBottom(v.bottom());
    }
    return r;
}

void FrameBorder::mousePressEvent(QMouseEvent* event)
{
    // Global coordinates, because the border moves with the window during the drag and local ones
    // would shift under the pointer.
    m_last = event->globalPos();
}

void FrameBorder::mouseMoveEvent(QMouseEvent* event)
{
    // A maximised or full-screen frame does not resize; going on would also overwrite the restore
    // rectangle.
    if (event->buttons() == Qt::NoButton || m_dialog->isMaximizedFrame() || m_dialog->isFullScreen())
        return;
    const QPoint d = event->globalPos() - m_last;
    const QRect g = resized(m_dialog->geometry(), m_type, d.x(), d.y());
    m_dialog->setGeometry(g);
    m_dialog->setPreRect(g);
    // Moves on even when resized() refused the step, so the next step counts from this event.
    m_last = event->globalPos();
}

void FrameBorder::enterEvent(QEvent*)
{
    // No resize cursor where a drag would do nothing.
    if (m_dialog->isMaximizedFrame() || m_dialog->isFullScreen())
        return;
    switch (m_type) {
    case BorderTop:
    case BorderBottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case BorderLeft:
    case BorderRight:
        setCursor(Qt::SizeHorCursor);
        break;
    case BorderTopLeft:
    case BorderBottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    // The default covers the top right and bottom left corners.
    default:
        setCursor(Qt::SizeBDiagCursor);
        break;
    }
}

void FrameBorder::leaveEvent(QEvent*)
{
    // Puts the arrow back, so a resize cursor does not linger if the frame is maximised before the
    // pointer returns.
    setCursor(Qt::ArrowCursor);
}

// ---- DragableSystemMenu ----

DragableSystemMenu::DragableSystemMenu(FramelessDialog* dialog)
    : QWidget(dialog)
    , m_dialog(dialog)
{
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// With 1040 available, a top of 0 to 1019 is allowed and 1020 is not. An available height of 0, as
// when there is no screen, allows no position.
bool DragableSystemMenu::topAllowed(int top, int availableHeight)
{
    return top >= 0 && top < availableHeight - 20;
}

void DragableSystemMenu::mousePressEvent(QMouseEvent* event)
{
    m_last = event->globalPos();
}

void DragableSystemMenu::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton || m_dialog->isMaximizedFrame() || m_dialog->isFullScreen())
        return;
    // Kept to undo the step if the new top edge is not allowed; the undo takes back the sideways
    // part as well.
    const QRect before = m_dialog->geometry();
    m_dialog->move(m_dialog->pos() + (event->globalPos() - m_last));
    m_last = event->globalPos();
    QScreen* screen = QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() : 0;
    if (topAllowed(m_dialog->geometry().top(), available))
        m_dialog->setPreRect(m_dialog->geometry());
    else
        m_dialog->setGeometry(before);
}

// Switches between the two states; maxWnd(false) is reached only when not maximised, so the
// restore rectangle it takes is a normal one.
void DragableSystemMenu::mouseDoubleClickEvent(QMouseEvent*)
{
    if (!m_dialog->isMaximizedFrame())
        m_dialog->maxWnd(false);
    else
        m_dialog->restoreWnd();
}
