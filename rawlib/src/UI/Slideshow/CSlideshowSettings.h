/*
 * Declares the slideshow's values three times over: as Qt properties for access by name, as
 * virtual accessors for code, and as members. Positions are built from a row bit and a column bit,
 * which lets the renderer test one direction at a time. A new stored value needs a property, an
 * accessor pair, a member, a default in init and, where it has limits, a line in holdToRanges.
 * Zoom type, keyword captions and exifValues have accessors but no property.
 */
#pragma once
// Every setting of the slideshow: advance, transition, margins, frame and the three captions.
// A plain value holder; the stored Qt properties are what "slideshow.xmp" holds.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

// As a QObject it cannot be copied, so users share one instance through a pointer, as the renderer
// and the panel do through the controller.
class CSlideshowSettings : public QObject
{
    Q_OBJECT
public:
    enum eTransitionEffect { kNone = 0, kFade = 1 };
    // Registers the names with Qt's meta-object system, so property access can deal with the enum
    // by name as well as by number.
    Q_ENUM(eTransitionEffect)
    enum eZoomType { kFillScreen = 0, kFullImage = 1 };
    Q_ENUM(eZoomType)
    enum ePosition {
        // Row bits; a valid place carries exactly one of them.
        kTop = 1,
        kMiddle = 2,
        kBottom = 4,
        // Column bits, again exactly one for each place.
        kLeft = 8,
        kCenter = 16,
        kRight = 32,
        // The nine cells of the grid, each the sum of its row and column: kMidCenter is 2 + 16 =
        // 18 and kBottomRight is 4 + 32 = 36. The panel's grid passes these numbers as plain
        // integers, so changing them affects more than this enum.
        kTopLeft = 9,
        kTopCenter = 17,
        kTopRight = 33,
        kMidLeft = 10,
        kMidCenter = 18,
        kMidRight = 34,
        kBottomLeft = 12,
        kBottomCenter = 20,
        kBottomRight = 36
    };
    Q_ENUM(ePosition)

    Q_PROPERTY(eTransitionEffect transitionEffect READ transitionEffect WRITE setTransitionEffect)
    Q_PROPERTY(bool doTransitions READ isDoingTransitions WRITE setDoTransitions)
    Q_PROPERTY(double transitionTime READ transitionTime WRITE setTransitionTime)
    Q_PROPERTY(bool autoAdvance READ doesAutoAdvance WRITE setDoAutoAdvance)
    Q_PROPERTY(double slideTime READ slideTime WRITE setSlideTime)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int topPad READ topPad WRITE setTopPad)
    Q_PROPERTY(int bottomPad READ bottomPad WRITE setBottomPad)
    Q_PROPERTY(int leftPad READ leftPad WRITE setLeftPad)
    Q_PROPERTY(int rightPad READ rightPad WRITE setRightPad)
    Q_PROPERTY(int screen READ screen WRITE setScreen)
    Q_PROPERTY(int frameWidth READ frameWidth WRITE setFrameWidth)
    Q_PROPERTY(int frameHeight READ frameHeight WRITE setFrameHeight)
    Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor)
    Q_PROPERTY(bool frameVisible READ isFrameVisible WRITE setFrameVisible)
    Q_PROPERTY(bool guidesVisible READ isGuidesVisible WRITE setGuidesVisible)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QFont titleFont READ titleFont WRITE setTitleFont)
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)
    Q_PROPERTY(bool titleInset READ doesTitleInset WRITE setTitleInset)
    Q_PROPERTY(ePosition titlePosition READ titlePosition WRITE setTitlePosition)
    Q_PROPERTY(bool titleVisible READ isTitleVisible WRITE setTitleVisible)
    Q_PROPERTY(QFont exifFont READ exifFont WRITE setExifFont)
    Q_PROPERTY(QColor exifColor READ exifColor WRITE setExifColor)
    Q_PROPERTY(bool exifInset READ doesExifInset WRITE setExifInset)
    Q_PROPERTY(ePosition exifPosition READ exifPosition WRITE setExifPosition)
    Q_PROPERTY(bool exifVisible READ isExifVisible WRITE setExifVisible)
    Q_PROPERTY(QStringList exifProperties READ exifProperties WRITE setExifProperties)

public:
    CSlideshowSettings();

    // None of the getters is const, so a const pointer or reference to the settings cannot be read
    // through them.
    virtual void setTransitionEffect(eTransitionEffect effect);
    virtual eTransitionEffect transitionEffect();
    virtual void setDoTransitions(bool on);
    virtual bool isDoingTransitions();
    // Takes seconds, like setSlideTime.
    virtual void setTransitionTime(double seconds);
    virtual double transitionTime();
    // Differs from the other setters in sending no settingsChanged.
    virtual void setDoAutoAdvance(bool on);
    virtual bool doesAutoAdvance();
    virtual void setSlideTime(double seconds);
    virtual double slideTime();
    virtual void setBackgroundColor(const QColor& color);
    virtual QColor backgroundColor();
    virtual void setTopPad(int pad);
    virtual int topPad();
    virtual void setBottomPad(int pad);
    virtual int bottomPad();
    virtual void setLeftPad(int pad);
    virtual int leftPad();
    virtual void setRightPad(int pad);
    virtual int rightPad();
    virtual void setZoomType(eZoomType type);
    virtual eZoomType zoomType();
    virtual void setScreen(int screen);
    virtual int screen();
    virtual void setFrameWidth(int width);
    virtual int frameWidth();
    virtual void setFrameHeight(int height);
    virtual int frameHeight();
    virtual void setFrameColor(const QColor& color);
    virtual QColor frameColor();
    virtual void setFrameVisible(bool on);
    virtual bool isFrameVisible();
    virtual void setGuidesVisible(bool on);
    virtual bool isGuidesVisible();
    virtual void setTitle(const QString& title);
    virtual QString title();
    virtual void setTitleFont(const QFont& font);
    virtual QFont titleFont();
    virtual void setTitleColor(const QColor& color);
    virtual QColor titleColor();
    virtual void setTitleInset(bool on);
    virtual bool doesTitleInset();
    virtual void setTitlePosition(ePosition position);
    virtual ePosition titlePosition();
    virtual void setTitleVisible(bool on);
    virtual bool isTitleVisible();
    virtual void setExifFont(const QFont& font);
    virtual QFont exifFont();
    virtual void setExifColor(const QColor& color);
    virtual QColor exifColor();
    virtual void setExifInset(bool on);
    virtual bool doesExifInset();
    virtual void setExifPosition(ePosition position);
    virtual ePosition exifPosition();
    virtual void setExifVisible(bool on);
    virtual bool isExifVisible();
    virtual void setKeywordsFont(const QFont& font);
    virtual QFont keywordsFont();
    virtual void setKeywordsColor(const QColor& color);
    virtual QColor keywordsColor();
    virtual void setKeywordsInset(bool on);
    virtual bool doesKeywordsInset();
    virtual void setKeywordsPosition(ePosition position);
    virtual ePosition keywordsPosition();
    virtual void setKeywordsVisible(bool on);
    virtual bool isKeywordsVisible();
    virtual void setExifProperties(const QStringList& keys);
    // Returns the live list, not a copy; assign the result to a QStringList value before editing
    // it privately.
    virtual QStringList& exifProperties();
    virtual QStringList& exifValues();
    // Meant for a newly constructed object, because the lists grow with each call.
    virtual void init();
    // Holds every value to what the panel offers (times 0 to 30 seconds, pads 0 to 300 and frame
    // borders 0 to 99 pixels, a position of the grid, a colour): a settings file may have given
    // anything. A value that is no number of its kind takes its default.
    void holdToRanges();

    // The panel's limits.
    static constexpr double kMostSeconds = 30.0;
    // Applies to each of the four pads separately, so a left and a right pad together may reach
    // 600 pixels.
    static constexpr int kMostPad = 300;
    // Applies to frame width and frame height alike.
    static constexpr int kMostFrame = 99;

signals:
    // Carries no argument: a listener cannot tell which value changed and has to read again what
    // it needs.
    void settingsChanged();

private:
    // The constructor calls init, which overwrites the initialisers below. A changed default
    // therefore has to be changed in init to have an effect.
    eTransitionEffect m_transitionEffect = kNone;
    bool m_doTransitions = false;
    double m_transitionTime = 0.5;
    bool m_autoAdvance = true;
    double m_slideTime = 1.0;
    // Colours without an initialiser start out invalid and get their value from init.
    QColor m_backgroundColor;
    int m_topPad = 50;
    int m_bottomPad = 50;
    int m_leftPad = 50;
    int m_rightPad = 50;
    eZoomType m_zoomType = kFullImage;
    int m_screen = -1;
    int m_frameWidth = 10;
    int m_frameHeight = 10;
    QColor m_frameColor;
    bool m_frameVisible = true;
    bool m_guidesVisible = true;
    QString m_title;
    QFont m_titleFont;
    QColor m_titleColor;
    ePosition m_titlePosition = kTopLeft;
    bool m_titleVisible = true;
    bool m_titleInset = false;
    // Holds the keys of the EXIF lines in display order.
    QStringList m_exifProperties;
    QStringList m_exifValues;
    QFont m_exifFont;
    QColor m_exifColor;
    ePosition m_exifPosition = kBottomRight;
    bool m_exifVisible = true;
    bool m_exifInset = true;
    QFont m_keywordsFont;
    QColor m_keywordsColor;
    ePosition m_keywordsPosition = kBottomRight;
    bool m_keywordsVisible = false;
    bool m_keywordsInset = true;
};
