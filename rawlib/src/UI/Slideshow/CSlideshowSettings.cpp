/*
 * Holds the slideshow's values behind setters that store and then emit settingsChanged, which is
 * how the rest of the slideshow learns of an edit. The setters accept what they are given; limits
 * are applied separately by holdToRanges, which compares against a freshly built object. Both init
 * and holdToRanges write the members directly and so stay silent. Scalars, colours and fonts are
 * returned by value, while the two lists are returned by reference and can be changed without a
 * signal.
 */
#include "UI/Slideshow/CSlideshowSettings.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

CSlideshowSettings::CSlideshowSettings() : QObject(nullptr)
{
    // Virtual, but a call from the constructor runs this class's version even if a subclass
    // overrides it.
    init();
}

// Emits even when the value is the same as before, as the other signalling setters do, so a
// listener that writes a setting back in response would call itself again.
void CSlideshowSettings::setTransitionEffect(eTransitionEffect value)
{
    m_transitionEffect = value;
    emit settingsChanged();
}

CSlideshowSettings::eTransitionEffect CSlideshowSettings::transitionEffect()
{
    return m_transitionEffect;
}

void CSlideshowSettings::setDoTransitions(bool value)
{
    m_doTransitions = value;
    emit settingsChanged();
}

bool CSlideshowSettings::isDoingTransitions()
{
    return m_doTransitions;
}

// Takes seconds and does not limit them: 45.0 stays 45.0 until holdToRanges brings it into range.
void CSlideshowSettings::setTransitionTime(double value)
{
    m_transitionTime = value;
    emit settingsChanged();
}

double CSlideshowSettings::transitionTime()
{
    return m_transitionTime;
}

void CSlideshowSettings::setSlideTime(double value)
{
    m_slideTime = value;
    emit settingsChanged();
}

double CSlideshowSettings::slideTime()
{
    return m_slideTime;
}

void CSlideshowSettings::setBackgroundColor(const QColor& value)
{
    m_backgroundColor = value;
    emit settingsChanged();
}

QColor CSlideshowSettings::backgroundColor()
{
    return m_backgroundColor;
}

// A distance in pixels from the top edge; the renderer draws the matching guide at y = topPad, and
// the other three pads work the same way from their own edges.
void CSlideshowSettings::setTopPad(int value)
{
    m_topPad = value;
    emit settingsChanged();
}

int CSlideshowSettings::topPad()
{
    return m_topPad;
}

void CSlideshowSettings::setBottomPad(int value)
{
    m_bottomPad = value;
    emit settingsChanged();
}

int CSlideshowSettings::bottomPad()
{
    return m_bottomPad;
}

void CSlideshowSettings::setLeftPad(int value)
{
    m_leftPad = value;
    emit settingsChanged();
}

int CSlideshowSettings::leftPad()
{
    return m_leftPad;
}

void CSlideshowSettings::setRightPad(int value)
{
    m_rightPad = value;
    emit settingsChanged();
}

int CSlideshowSettings::rightPad()
{
    return m_rightPad;
}

// Signals like the others, but the zoom type is not among the declared Qt properties, so code
// going through the property list does not meet it.
void CSlideshowSettings::setZoomType(eZoomType value)
{
    m_zoomType = value;
    emit settingsChanged();
}

CSlideshowSettings::eZoomType CSlideshowSettings::zoomType()
{
    return m_zoomType;
}

void CSlideshowSettings::setScreen(int value)
{
    m_screen = value;
    emit settingsChanged();
}

int CSlideshowSettings::screen()
{
    return m_screen;
}

void CSlideshowSettings::setFrameWidth(int value)
{
    m_frameWidth = value;
    emit settingsChanged();
}

int CSlideshowSettings::frameWidth()
{
    return m_frameWidth;
}

void CSlideshowSettings::setFrameHeight(int value)
{
    m_frameHeight = value;
    emit settingsChanged();
}

int CSlideshowSettings::frameHeight()
{
    return m_frameHeight;
}

void CSlideshowSettings::setFrameColor(const QColor& value)
{
    m_frameColor = value;
    emit settingsChanged();
}

QColor CSlideshowSettings::frameColor()
{
    return m_frameColor;
}

// Not enough by itself for a frame to appear: the renderer also requires a current slide.
void CSlideshowSettings::setFrameVisible(bool value)
{
    m_frameVisible = value;
    emit settingsChanged();
}

bool CSlideshowSettings::isFrameVisible()
{
    return m_frameVisible;
}

// Full screen overrides this; the renderer then leaves the guides out even when it is true.
void CSlideshowSettings::setGuidesVisible(bool value)
{
    m_guidesVisible = value;
    emit settingsChanged();
}

bool CSlideshowSettings::isGuidesVisible()
{
    return m_guidesVisible;
}

// An empty title is accepted; whether a title is drawn depends on the separate visible flag.
void CSlideshowSettings::setTitle(const QString& value)
{
    m_title = value;
    emit settingsChanged();
}

QString CSlideshowSettings::title()
{
    return m_title;
}

void CSlideshowSettings::setTitleFont(const QFont& value)
{
    m_titleFont = value;
    emit settingsChanged();
}

QFont CSlideshowSettings::titleFont()
{
    return m_titleFont;
}

void CSlideshowSettings::setTitleColor(const QColor& value)
{
    m_titleColor = value;
    emit settingsChanged();
}

QColor CSlideshowSettings::titleColor()
{
    return m_titleColor;
}

// The renderer stacks title and EXIF lines as one block only while their position and inset both
// agree, so changing this alone can also move the captions relative to each other.
void CSlideshowSettings::setTitleInset(bool value)
{
    m_titleInset = value;
    emit settingsChanged();
}

bool CSlideshowSettings::doesTitleInset()
{
    return m_titleInset;
}

// Does not check the value. The renderer tests single bits and treats a position without a top or
// middle bit as bottom, so an odd number cast to the enum still lands somewhere; holdToRanges is
// what replaces it.
void CSlideshowSettings::setTitlePosition(ePosition value)
{
    m_titlePosition = value;
    emit settingsChanged();
}

CSlideshowSettings::ePosition CSlideshowSettings::titlePosition()
{
    return m_titlePosition;
}

void CSlideshowSettings::setTitleVisible(bool value)
{
    m_titleVisible = value;
    emit settingsChanged();
}

bool CSlideshowSettings::isTitleVisible()
{
    return m_titleVisible;
}

void CSlideshowSettings::setExifFont(const QFont& value)
{
    m_exifFont = value;
    emit settingsChanged();
}

QFont CSlideshowSettings::exifFont()
{
    return m_exifFont;
}

void CSlideshowSettings::setExifColor(const QColor& value)
{
    m_exifColor = value;
    emit settingsChanged();
}

QColor CSlideshowSettings::exifColor()
{
    return m_exifColor;
}

void CSlideshowSettings::setExifInset(bool value)
{
    m_exifInset = value;
    emit settingsChanged();
}

bool CSlideshowSettings::doesExifInset()
{
    return m_exifInset;
}

void CSlideshowSettings::setExifPosition(ePosition value)
{
    m_exifPosition = value;
    emit settingsChanged();
}

CSlideshowSettings::ePosition CSlideshowSettings::exifPosition()
{
    return m_exifPosition;
}

// When false, the renderer skips looking up the EXIF names and values altogether and lays out the
// title alone.
void CSlideshowSettings::setExifVisible(bool value)
{
    m_exifVisible = value;
    emit settingsChanged();
}

bool CSlideshowSettings::isExifVisible()
{
    return m_exifVisible;
}

void CSlideshowSettings::setKeywordsFont(const QFont& value)
{
    m_keywordsFont = value;
    emit settingsChanged();
}

QFont CSlideshowSettings::keywordsFont()
{
    return m_keywordsFont;
}

void CSlideshowSettings::setKeywordsColor(const QColor& value)
{
    m_keywordsColor = value;
    emit settingsChanged();
}

QColor CSlideshowSettings::keywordsColor()
{
    return m_keywordsColor;
}

void CSlideshowSettings::setKeywordsInset(bool value)
{
    m_keywordsInset = value;
    emit settingsChanged();
}

bool CSlideshowSettings::doesKeywordsInset()
{
    return m_keywordsInset;
}

void CSlideshowSettings::setKeywordsPosition(ePosition value)
{
    m_keywordsPosition = value;
    emit settingsChanged();
}

CSlideshowSettings::ePosition CSlideshowSettings::keywordsPosition()
{
    return m_keywordsPosition;
}

void CSlideshowSettings::setKeywordsVisible(bool value)
{
    m_keywordsVisible = value;
    emit settingsChanged();
}

bool CSlideshowSettings::isKeywordsVisible()
{
    return m_keywordsVisible;
}

// The only setter that does not signal: a change of auto advance alone reaches neither the
// timer nor the file until some other value changes.
void CSlideshowSettings::setDoAutoAdvance(bool value)
{
    m_autoAdvance = value;
}

bool CSlideshowSettings::doesAutoAdvance()
{
    return m_autoAdvance;
}

// Replaces the whole list, so adding or removing several keys costs one signal. The order of the
// keys is the order of the caption lines.
void CSlideshowSettings::setExifProperties(const QStringList& keys)
{
    m_exifProperties = keys;
    emit settingsChanged();
}

// Gives access to the member itself: changes made through the reference are not announced. Code
// that wants to edit and then announce should copy the list and pass it to setExifProperties, as
// the settings panel does.
QStringList& CSlideshowSettings::exifProperties()
{
    return m_exifProperties;
}

QStringList& CSlideshowSettings::exifValues()
{
    return m_exifValues;
}

// Writes the defaults directly, without signals; the lists are appended to, so only a fresh
// object ends with the default lists.
void CSlideshowSettings::init()
{
    m_transitionEffect = kNone;
    m_doTransitions = false;
    m_transitionTime = 0.5;
    m_autoAdvance = true;
    m_slideTime = 1.0;
    m_backgroundColor = QColor(95, 95, 95);
    m_topPad = 50;
    m_bottomPad = 50;
    m_leftPad = 50;
    m_rightPad = 50;
    m_zoomType = kFullImage;
    m_screen = -1;
    m_frameWidth = 10;
    m_frameHeight = 10;
    m_frameColor = QColor(240, 240, 240);
    m_frameVisible = true;
    m_guidesVisible = true;
    m_title = QCoreApplication::translate("CSlideshowSettings", "Slideshow");
    m_titleFont = QFont(QStringLiteral("Optima"), 20);
    m_titleColor = QColor(255, 255, 255);
    m_titlePosition = kTopLeft;
    m_titleVisible = true;
    m_titleInset = false;
    // Keys, not display texts; the renderer and the panel translate them through IptcDataDisplay.
    m_exifProperties.append(QStringLiteral("TIFFTAG_ISO"));
    m_exifProperties.append(QStringLiteral("TIFFTAG_EXPOSEURETIME"));
    m_exifProperties.append(QStringLiteral("TIFFTAG_FNUMBER"));
    m_exifProperties.append(QStringLiteral("TIFFTAG_FOCALLENGTH"));
    m_exifValues.append(QStringLiteral("400"));
    m_exifValues.append(QStringLiteral("1/200 s"));
    m_exifValues.append(QStringLiteral("2.8"));
    m_exifFont = QFont(QStringLiteral("Optima"), 14);
    // A copy taken now, so the title colour must be set before this line, and later changes to it
    // do not carry over.
    m_exifColor = m_titleColor;
    m_exifPosition = kBottomRight;
    m_exifVisible = true;
    m_exifInset = true;
    // Likewise needs m_exifFont to be set already.
    m_keywordsFont = m_exifFont;
    m_keywordsColor = m_titleColor;
    m_keywordsPosition = kBottomRight;
    m_keywordsVisible = false;
    m_keywordsInset = true;
}

// Checks times, pads, frame borders, the title and EXIF positions, their colours, the background
// and frame colours, and the transition effect. Flags, fonts, the title text, the screen, the zoom
// type and the keyword values are left as they are. No signal is sent for a corrected value.
void CSlideshowSettings::holdToRanges()
{
    using namespace lmv::bounded;
    // A newly built object supplies the defaults, so they are written down in init alone. The
    // members are read directly because the getters are not const and cannot be called on it.
    const CSlideshowSettings defaults;
    auto seconds = [](const char* name, double v, double def) {
        return real(QVariant(v), QStringLiteral("slideshow/%1").arg(QLatin1String(name)), def, 0.0, kMostSeconds);
    };
    auto pixels = [](const char* name, int v, int def, int most) {
        return whole(QVariant(v), QStringLiteral("slideshow/%1").arg(QLatin1String(name)), def, 0, most);
    };
    auto place = [](const char* name, ePosition v, ePosition def) {
        // Only a row combined with a column counts as a place: 9, which is 1 + 8, passes, while a
        // lone kTop (1) or a mixture such as 11 does not.
        static const int kPlaces[] = {kTopLeft, kTopCenter, kTopRight, kMidLeft, kMidCenter,
                                      kMidRight, kBottomLeft, kBottomCenter, kBottomRight};
        if (std::find(std::begin(kPlaces), std::end(kPlaces), int(v)) != std::end(kPlaces))
            return v;
        // Reached only for a refused position; it receives the setting's name, the number found
        // and the default used instead.
        held(QStringLiteral("slideshow/%1").arg(QLatin1String(name)), int(v), QString::number(def));
        return def;
    };
    // A default-constructed QColor is invalid, and so is one set from text that names no colour.
    auto colour = [](QColor v, const QColor& def) { return v.isValid() ? v : def; };
    // There are two effects, so anything other than kFade counts as none, with no report.
    m_transitionEffect = m_transitionEffect == kFade ? kFade : kNone;
    m_transitionTime = seconds("transitionTime", m_transitionTime, defaults.m_transitionTime);
    m_slideTime = seconds("slideTime", m_slideTime, defaults.m_slideTime);
    // Pads and frame borders have different upper limits, which is why the helper takes the limit
    // as an argument.
    m_topPad = pixels("topPad", m_topPad, defaults.m_topPad, kMostPad);
    m_bottomPad = pixels("bottomPad", m_bottomPad, defaults.m_bottomPad, kMostPad);
    m_leftPad = pixels("leftPad", m_leftPad, defaults.m_leftPad, kMostPad);
    m_rightPad = pixels("rightPad", m_rightPad, defaults.m_rightPad, kMostPad);
    m_frameWidth = pixels("frameWidth", m_frameWidth, defaults.m_frameWidth, kMostFrame);
    m_frameHeight = pixels("frameHeight", m_frameHeight, defaults.m_frameHeight, kMostFrame);
    m_titlePosition = place("titlePosition", m_titlePosition, defaults.m_titlePosition);
    m_exifPosition = place("exifPosition", m_exifPosition, defaults.m_exifPosition);
    m_backgroundColor = colour(m_backgroundColor, defaults.m_backgroundColor);
    m_frameColor = colour(m_frameColor, defaults.m_frameColor);
    m_titleColor = colour(m_titleColor, defaults.m_titleColor);
    m_exifColor = colour(m_exifColor, defaults.m_exifColor);
}
