// Writes the raw library's interface images into <out>/images and the bundle list
// <out>/StyleResources.qrc. Each image is an SVG drawn here from rectangles, circles and paths;
// names ending in .png, .ico and .icns are rendered from their SVG with Qt; the one .gif, an
// animation, is encoded here.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

// Used by star to place its points, as radians for std::cos and std::sin.
const double kPi = 3.14159265358979323846;

// One output image. The suffix of name decides how main produces the file, so renaming a picture
// can change its format as well as its path. Names must be unique, because two pictures with the
// same name would write to the same path and be listed twice in the bundle.
struct Picture {
    QString name;
    // Width and height are in pixels and also give the view box, so one SVG unit is one pixel and
    // the coordinates in body can be read as pixel positions.
    int width;
    int height;
    QString body; // SVG elements in a width x height view box
};

// The three values go in through a single arg call, which replaces all markers in one pass. A
// percent sign followed by a digit inside body is therefore left alone; chained arg calls would
// take it for another marker.
QString svg(int w, int h, const QString& body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n%3\n</svg>\n")
        .arg(QString::number(w), QString::number(h), body);
}

// Made for a 15 x 15 picture. The rectangle runs from 1.5 to 13.5, and the default stroke of width
// 1 adds half a unit on each side, so the ink covers 1 to 14 and its edges fall on pixel borders.
QString box(const QString& fill, const QString& stroke)
{
    return QStringLiteral("<rect x=\"1.5\" y=\"1.5\" width=\"12\" height=\"12\" rx=\"2\" fill=\"%1\" stroke=\"%2\"/>")
        .arg(fill, stroke);
}

// Shares the 15 x 15 coordinates of box and has no background of its own, so it must be appended
// after the box, since later SVG elements paint over earlier ones.
const QString kTick = QStringLiteral("<path d=\"M4 7.5 L6.5 10 L11 4.5\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\"/>");

// The outline is centred on the radius, so a stroked circle reaches half a unit further out:
// radius 6 at 7.5 covers 1 to 14, the same extent as box. Without a stroke argument there is no
// outline.
QString circle(double cx, double cy, double r, const QString& fill, const QString& stroke = QStringLiteral("none"))
{
    return QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\" stroke=\"%5\"/>")
        .arg(QString::number(cx), QString::number(cy), QString::number(r), fill, stroke);
}

// points goes straight into the polygon as "x,y x,y x,y"; the polygon closes itself, so the first
// point is not repeated.
QString triangle(const QString& points, const QString& fill)
{
    return QStringLiteral("<polygon points=\"%1\" fill=\"%2\"/>").arg(points, fill);
}

// Draws a bar filled from one colour to the other, with fully rounded ends. The gradient has the
// fixed id "g", so a picture can hold one such bar; a second would define the same id again.
QString gradientBar(int w, int h, const QString& from, const QString& to, bool vertical)
{
    // A vertical bar runs from y 1 to y 0, and SVG's y axis points down, so the from colour is at
    // the bottom and the to colour at the top. A horizontal bar starts with from at the left.
    const QString dir = vertical ? QStringLiteral("x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\"")
                                 : QStringLiteral("x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"");
    // The corner radius is half the shorter side in integer division: 80 x 8 gives 4, which turns
    // the short ends into half circles.
    return QStringLiteral("<defs><linearGradient id=\"g\" %1><stop offset=\"0\" stop-color=\"%2\"/>"
                          "<stop offset=\"1\" stop-color=\"%3\"/></linearGradient></defs>"
                          "<rect x=\"0\" y=\"0\" width=\"%4\" height=\"%5\" rx=\"%6\" fill=\"url(#g)\"/>")
        .arg(dir, from, to, QString::number(w), QString::number(h), QString::number(qMin(w, h) / 2));
}

// Builds a five-pointed star from ten corners that alternate between the outer radius r and an
// inner radius of 0.45 r.
QString star(double cx, double cy, double r, const QString& fill, const QString& stroke)
{
    QString points;
    for (int i = 0; i < 10; ++i) {
        // Corners are 36 degrees apart, starting at -90 degrees, which is straight up because y
        // grows downwards. For star(8, 8.5, 7, ...) corner 0 is 8.00,1.50 and corner 1, at radius
        // 3.15 and -54 degrees, is 9.85,5.95.
        const double a = -kPi / 2 + i * kPi / 5;
        const double rr = (i % 2) ? r * 0.45 : r;
        points += QStringLiteral("%1,%2 ")
            .arg(QString::number(cx + rr * std::cos(a), 'f', 2), QString::number(cy + rr * std::sin(a), 'f', 2));
    }
    return QStringLiteral("<polygon points=\"%1\" fill=\"%2\" stroke=\"%3\"/>").arg(points.trimmed(), fill, stroke);
}

// A dark picture with a lens-like mark; the text band of the splash lies below the mark.
QString splash(int w, int h)
{
    // All vertical positions scale with the height. At 600 x 420 the mark is centred at 300,134.4
    // with radius 67.2, so it ends at 201.6, above the coloured rule at int(243.6) = 243. The
    // radius ignores the width, so a picture much narrower than it is tall would cut the mark off.
    const double cx = w / 2.0, cy = h * 0.32, r = h * 0.16;
    // The pieces are joined in painting order: background and rule first, then circles from the
    // largest to the smallest, so that each stays visible on top of the one before.
    return QStringLiteral("<rect width=\"%1\" height=\"%2\" fill=\"#1c1c1c\"/>"
                          "<rect x=\"0\" y=\"%3\" width=\"%1\" height=\"2\" fill=\"#1bb4f0\"/>")
               .arg(QString::number(w), QString::number(h), QString::number(int(h * 0.58))) +
           circle(cx, cy, r, QStringLiteral("#2a2a2a"), QStringLiteral("#5c5c5c")) +
           circle(cx, cy, r * 0.62, QStringLiteral("#1bb4f0")) + circle(cx, cy, r * 0.3, QStringLiteral("#0a0a0a")) +
           circle(cx - r * 0.18, cy - r * 0.18, r * 0.1, QStringLiteral("#ffffff"));
}

QString appIcon(int s)
{
    const double c = s / 2.0;
    return QStringLiteral("<rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\" fill=\"#272727\"/>")
               .arg(QString::number(s * 0.04), QString::number(s * 0.92), QString::number(s * 0.2)) +
           circle(c, c, s * 0.32, QStringLiteral("#1bb4f0")) + circle(c, c, s * 0.16, QStringLiteral("#0a0a0a")) +
           circle(c - s * 0.06, c - s * 0.06, s * 0.04, QStringLiteral("#ffffff"));
}

#include "toolbar_pictures.inc"
#include "browser_pictures.inc"
#include "panel_pictures.inc"
#include "tool_window_pictures.inc"
#include "main_window_pictures.inc"
#include "thumb_pictures.inc"
#include "tree_pictures.inc"

// Collects the whole set. The order of this list is the order in which main writes the files and
// lists them in the bundle, so inserting a picture in the middle also moves lines in
// StyleResources.qrc.
QList<Picture> pictures()
{
    QList<Picture> p;
    // Shared by the groups below, so changing one of these recolours several controls at once.
    // Pictures that spell out the same hex value in their own body do not follow such a change.
    const QString grey = QStringLiteral("#5c5c5c"), light = QStringLiteral("#929292"), accent = QStringLiteral("#1bb4f0");
    // check boxes and radio buttons, 15 x 15
    p << Picture{"CheckBox-Normal.svg", 15, 15, box("#292929", "#757575")}
      << Picture{"CheckBox-Hover.svg", 15, 15, box("#3d3d3d", accent)}
      << Picture{"CheckBox-Checked.svg", 15, 15, box(accent, accent) + kTick}
      << Picture{"CheckBox-Disabled.svg", 15, 15, box("#303030", "#474747")}
      << Picture{"RadioButton-Normal.svg", 15, 15, circle(7.5, 7.5, 6, "#292929", "#757575")}
      << Picture{"RadioButton-Hover.svg", 15, 15, circle(7.5, 7.5, 6, "#3d3d3d", accent)}
      << Picture{"RadioButton-Checked.svg", 15, 15,
                 circle(7.5, 7.5, 6, "#292929", accent) + circle(7.5, 7.5, 3, accent)};
    // slider thumbs, 13 x 13, and grooves
    p << Picture{"SliderThumb-Normal.svg", 13, 13, circle(6.5, 6.5, 5.5, "#cccccc", "#3d3d3d")}
      << Picture{"SliderThumb-Hover.svg", 13, 13, circle(6.5, 6.5, 5.5, "#ffffff", accent)}
      << Picture{"SliderThumb-Pressed.svg", 13, 13, circle(6.5, 6.5, 5.5, accent, "#ffffff")}
      << Picture{"SliderThumb-Disabled.svg", 13, 13, circle(6.5, 6.5, 5.5, "#5c5c5c", "#3d3d3d")}
      << Picture{"Slider-Background-H.png", 80, 8, gradientBar(80, 8, "#3d3d3d", "#3d3d3d", false)}
      << Picture{"Slider-Background-V.png", 20, 80,
                 "<rect x=\"6\" y=\"0\" width=\"8\" height=\"80\" rx=\"4\" fill=\"#3d3d3d\"/>"}
      << Picture{"Slider-Background-Kelvin.png", 80, 8, gradientBar(80, 8, "#3a7bd5", "#f0c419", false)}
      << Picture{"Slider-Background-Cont.png", 80, 8, gradientBar(80, 8, "#000000", "#ffffff", false)}
      << Picture{"Slider-Background-Highlight.png", 80, 8, gradientBar(80, 8, "#5c5c5c", "#ffffff", false)};
    // scroll bars
    const QString hThumb = QStringLiteral("<rect x=\"0\" y=\"4\" width=\"40\" height=\"7\" rx=\"3.5\" fill=\"%1\"/>");
    // The horizontal thumb with x and y swapped: 4 units of margin on either side of a 7 unit bar
    // fill the 15 unit width. The colour stays open as %1 so that the normal and hover pictures
    // share one shape.
    const QString vThumb = QStringLiteral("<rect x=\"4\" y=\"0\" width=\"7\" height=\"40\" rx=\"3.5\" fill=\"%1\"/>");
    // The arrows are mirrored by hand within their 20 unit length: the left arrow's x values 12
    // and 7 become 8 and 13 for the right one. The up and down arrows are the same points with x
    // and y swapped, so a change to one arrow has to be carried over to the other three.
    p << Picture{"ScrollBar-H-Thumb-Normal.svg", 40, 15, hThumb.arg(grey)}
      << Picture{"ScrollBar-H-Thumb-Hover.svg", 40, 15, hThumb.arg(light)}
      << Picture{"ScrollBar-V-Thumb-Normal.svg", 15, 40, vThumb.arg(grey)}
      << Picture{"ScrollBar-V-Thumb-Hover.svg", 15, 40, vThumb.arg(light)}
      << Picture{"ScrollBar-H-Left-Normal.svg", 20, 15, triangle("12,4 7,7.5 12,11", grey)}
      << Picture{"ScrollBar-H-Left-Hover.svg", 20, 15, triangle("12,4 7,7.5 12,11", light)}
      << Picture{"ScrollBar-H-Right-Normal.svg", 20, 15, triangle("8,4 13,7.5 8,11", grey)}
      << Picture{"ScrollBar-H-Right-Hover.svg", 20, 15, triangle("8,4 13,7.5 8,11", light)}
      << Picture{"ScrollBar-V-Up-Normal.svg", 15, 20, triangle("4,12 7.5,7 11,12", grey)}
      << Picture{"ScrollBar-V-Up-Hover.svg", 15, 20, triangle("4,12 7.5,7 11,12", light)}
      << Picture{"ScrollBar-V-Down-Normal.svg", 15, 20, triangle("4,8 7.5,13 11,8", grey)}
      << Picture{"ScrollBar-V-Down-Hover.svg", 15, 20, triangle("4,8 7.5,13 11,8", light)};
    // title-bar buttons
    const QString line = QStringLiteral("<path d=\"%1\" fill=\"none\" stroke=\"#cccccc\" stroke-width=\"1\"/>");
    // Straight strokes sit on half coordinates so that a 1 unit line fills whole pixels: the
    // minimize line at y 10.5 covers the row from 10 to 11, where y 10 would smear it over two
    // rows.
    p << Picture{"windows-close.svg", 45, 20, line.arg("M18 5 L28 15 M28 5 L18 15")}
      << Picture{"windows-minimize.svg", 18, 20, line.arg("M4 10.5 L14 10.5")}
      << Picture{"windows-restore.svg", 30, 20,
                 line.arg("M10.5 7.5 h8 v8 h-8 z M12.5 7.5 v-2 h8 v8 h-2")}
      << Picture{"windows-maximize.svg", 30, 20, line.arg("M10.5 5.5 h9 v9 h-9 z")}
      << Picture{"mac-default.svg", 18, 18, circle(9, 9, 6, "#5c5c5c")}
      << Picture{"mac-close-hover.svg", 18, 18, circle(9, 9, 6, "#e0443e") + line.arg("M6.5 6.5 L11.5 11.5 M11.5 6.5 L6.5 11.5")}
      << Picture{"mac-min-hover.svg", 18, 18, circle(9, 9, 6, "#dea123") + line.arg("M6 9 L12 9")}
      << Picture{"mac-max-hover.svg", 18, 18, circle(9, 9, 6, "#1aab29") + line.arg("M9 6 L9 12 M6 9 L12 9")};
    // small parts
    p << Picture{"label-dropdown.svg", 9, 6, triangle("0.5,0.5 8.5,0.5 4.5,5.5", "#cccccc")}
      << Picture{"Separator.svg", 4, 24, "<rect x=\"1.5\" y=\"2\" width=\"1\" height=\"20\" fill=\"#474747\"/>"}
      << Picture{"ResizeGrip.svg", 16, 16,
                 circle(13, 13, 1.2, light) + circle(9, 13, 1.2, light) + circle(13, 9, 1.2, light) +
                     circle(5, 13, 1.2, light) + circle(9, 9, 1.2, light) + circle(13, 5, 1.2, light)}
      << Picture{"magnifier_search.png", 16, 16,
                 circle(6.5, 6.5, 4.5, "none", light) +
                     "<path d=\"M10 10 L14.5 14.5\" stroke=\"#929292\" stroke-width=\"2\"/>"}
      << Picture{"tab-top-sel.png", 40, 18,
                 "<rect x=\"0.5\" y=\"0.5\" width=\"39\" height=\"17\" rx=\"2\" fill=\"#474747\" stroke=\"#1bb4f0\"/>"}
      << Picture{"tab-top-unsel.png", 40, 18,
                 "<rect x=\"0.5\" y=\"0.5\" width=\"39\" height=\"17\" rx=\"2\" fill=\"#2a2a2a\" stroke=\"#3d3d3d\"/>"};
    // rating stars, tool box and tab images
    p << Picture{"star_on-16.png", 16, 16, star(8, 8.5, 7, "#f0c419", "#f0c419")}
      << Picture{"star_off-16.png", 16, 16, star(8, 8.5, 7, "none", "#757575")}
      << Picture{"star_transparent-16.png", 16, 16, ""}
      << Picture{"red_star.png", 16, 16, star(8, 8.5, 7, "#e0443e", "#e0443e")}
      << Picture{"pin.svg", 16, 16,
                 "<path d=\"M6 2 h4 v6 l2 2 h-8 l2 -2 z M8 10 v5\" fill=\"none\" stroke=\"#cccccc\"/>"}
      << Picture{"pinned.svg", 16, 16,
                 "<path d=\"M6 2 h4 v6 l2 2 h-8 l2 -2 z\" fill=\"#1bb4f0\" stroke=\"#1bb4f0\"/>"
                 "<path d=\"M8 10 v5\" stroke=\"#1bb4f0\"/>"}
      << Picture{"triangle.svg", 16, 16, triangle("5,3 12,8 5,13", "#cccccc")}
      << Picture{"triangle-expanded.svg", 16, 16, triangle("3,5 13,5 8,12", "#cccccc")}
      << Picture{"addtab.svg", 16, 16, "<path d=\"M8 3 V13 M3 8 H13\" stroke=\"#cccccc\" stroke-width=\"2\"/>"};
    // status bar toggles and the colour pages' folder button, 20 x 20
    p << Picture{"softproof.svg", 20, 20,
                 "<rect x=\"2.5\" y=\"4.5\" width=\"15\" height=\"11\" rx=\"1.5\" fill=\"none\" stroke=\"#cccccc\"/>"
                 "<path d=\"M3 15 L17 5 L17 15 z\" fill=\"#cccccc\"/>"}
      << Picture{"thumbs.svg", 20, 20,
                 "<g fill=\"#cccccc\"><rect x=\"2\" y=\"3\" width=\"7\" height=\"6\" rx=\"1\"/>"
                 "<rect x=\"11\" y=\"3\" width=\"7\" height=\"6\" rx=\"1\"/>"
                 "<rect x=\"2\" y=\"11\" width=\"7\" height=\"6\" rx=\"1\"/>"
                 "<rect x=\"11\" y=\"11\" width=\"7\" height=\"6\" rx=\"1\"/></g>"}
      << Picture{"warning.svg", 20, 20,
                 triangle("10,2.5 18.5,17.5 1.5,17.5", "#e0a030") +
                     "<path d=\"M10 7.5 V12.5\" stroke=\"#1c1c1c\" stroke-width=\"2\"/>" +
                     circle(10, 15, 1.1, "#1c1c1c")}
      << Picture{"lock.svg", 20, 20,
                 "<path d=\"M6.5 9 V6.5 a3.5 3.5 0 0 1 7 0 V9\" fill=\"none\" stroke=\"#cccccc\" stroke-width=\"2\"/>"
                 "<rect x=\"4\" y=\"9\" width=\"12\" height=\"9\" rx=\"1.5\" fill=\"#cccccc\"/>"}
      << Picture{"unlock.svg", 20, 20,
                 "<path d=\"M6.5 9 V6.5 a3.5 3.5 0 0 1 7 0\" fill=\"none\" stroke=\"#929292\" stroke-width=\"2\"/>"
                 "<rect x=\"4\" y=\"9\" width=\"12\" height=\"9\" rx=\"1.5\" fill=\"none\" stroke=\"#929292\"/>"}
      << Picture{"folder.svg", 20, 20,
                 "<path d=\"M2.5 5.5 h5 l2 2 h8 v9 h-15 z\" fill=\"#5c5c5c\" stroke=\"#cccccc\"/>"}
      // two sheets, the front one over the back one
      << Picture{"copy.svg", 20, 20,
                 "<rect x=\"3.5\" y=\"2.5\" width=\"9\" height=\"11\" rx=\"1\" fill=\"none\" stroke=\"#929292\"/>"
                 "<rect x=\"7.5\" y=\"6.5\" width=\"9\" height=\"11\" rx=\"1\" fill=\"#5c5c5c\" stroke=\"#cccccc\"/>"};
    // heads-up and floating tool title bars and the shortcut field, drawn at 13 x 13
    p << Picture{"floatClose.svg", 13, 13,
                 circle(6.5, 6.5, 6, "#3d3d3d", "#929292") +
                     "<path d=\"M4.5 4.5 L8.5 8.5 M8.5 4.5 L4.5 8.5\" stroke=\"#e0e0e0\" stroke-width=\"1.4\"/>"}
      << Picture{"floatRevert.svg", 13, 13,
                 circle(6.5, 6.5, 6, "#3d3d3d", "#929292") +
                     "<path d=\"M9.3 5 A3.2 3.2 0 1 0 9.6 7.6\" fill=\"none\" stroke=\"#e0e0e0\" stroke-width=\"1.3\"/>" +
                     triangle("10.8,2.9 10.6,6.4 7.4,5.4", "#e0e0e0")}
      << Picture{"floatAccept.png", 13, 13,
                 circle(6.5, 6.5, 6, "#3d3d3d", "#929292") +
                     "<path d=\"M3.8 6.8 L5.8 8.8 L9.4 4.4\" fill=\"none\" stroke=\"#5fd35f\" stroke-width=\"1.6\"/>"};
    // splash pictures: large enough for the text band of their desktop height
    p << Picture{"SplashScreen.png", 600, 420, splash(600, 420)}
      << Picture{"SplashScreenLarge1080.png", 640, 600, splash(640, 600)}
      << Picture{"SplashScreenLarge2560.png", 700, 840, splash(700, 840)};
    // application icons
    p << Picture{"KestravonPro_48.png", 48, 48, appIcon(48)} << Picture{"KestravonPro.ico", 48, 48, appIcon(48)}
      << Picture{"KestravonPro.icns", 128, 128, appIcon(128)};
    // The groups that follow are appended as they are. As long as names stay unique, moving one of
    // these calls changes the order of the bundle list and not the images.
    p << toolbarPictures();
    p << browserPictures();
    p << thumbPictures();
    p << panelPictures();
    p << toolWindowPictures();
    p << mainWindowPictures();
    p << treePictures();
    // the keyword managers' add, add-child and remove buttons; the catalogue tree's rows
    p << Picture{"addButton.svg", 16, 16,
                 "<path d=\"M8 3 v10 M3 8 h10\" fill=\"none\" stroke=\"#cccccc\" stroke-width=\"2\"/>"};
    // The thin elbow on the left is a tree branch, and the plus beside it is centred at 11,8.5 to
    // leave room for it.
    p << Picture{"addChildButton.svg", 16, 16,
                 "<path d=\"M2 2 v6 h4\" fill=\"none\" stroke=\"#999999\" stroke-width=\"1.5\"/>\n"
                 "<path d=\"M11 4 v9 M6.5 8.5 h9\" fill=\"none\" stroke=\"#cccccc\" stroke-width=\"2\"/>"};
    // The same horizontal bar as in addButton.svg, so the two buttons line up when shown side by
    // side.
    p << Picture{"removeButton.svg", 16, 16,
                 "<path d=\"M3 8 h10\" fill=\"none\" stroke=\"#cccccc\" stroke-width=\"2\"/>"};
    // the outside editor's actions: a picture with a pencil; without an editor the pencil is only
    // outlined, and an editor whose own icon could not be read shows a plain program window. The
    // "_dark" forms draw in dark ink for light menus. The remove-editor button is a small cross.
    {
        // The marker %1 occurs twice here, and one arg call fills both, so outline and landscape
        // line get the same colour.
        const QString frame = QStringLiteral("<rect x=\"3\" y=\"5\" width=\"14\" height=\"12\" rx=\"1.5\" fill=\"none\" "
                                             "stroke=\"%1\" stroke-width=\"1.6\"/>"
                                             "<path d=\"M5 15 L9 10 L12 13.5 L14 11.5 L16 14\" fill=\"none\" stroke=\"%1\"/>");
        // Takes two colours, fill then outline. Passing "none" as the fill gives the outlined
        // pencil.
        const QString pencil = QStringLiteral("<path d=\"M13.5 20.5 L14.3 17 L19.8 11.5 L22.3 14 L16.8 19.5 Z\" "
                                              "fill=\"%1\" stroke=\"%2\" stroke-linejoin=\"round\"/>");
        const QString window = QStringLiteral("<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"1.5\" fill=\"none\" "
                                              "stroke=\"%1\" stroke-width=\"1.6\"/>"
                                              "<path d=\"M3 8 H21 M7 12 L10 14.5 L7 17 M12 17 H16\" fill=\"none\" "
                                              "stroke=\"%1\" stroke-width=\"1.4\"/>");
        // This light hides the outer one inside the braces and is a different colour, #cccccc
        // instead of #929292. Taking the braces away would make it a second definition of the same
        // name.
        const QString light = QStringLiteral("#cccccc"), dark = QStringLiteral("#333333");
        // Each pair uses the same template with another ink, so the light and dark forms cannot
        // drift apart in shape.
        p << Picture{"external_editor_noselection.png", 24, 24,
                     frame.arg(light) + pencil.arg(QStringLiteral("none"), light)}
          << Picture{"external_editor_noselection_dark.png", 24, 24,
                     frame.arg(dark) + pencil.arg(QStringLiteral("none"), dark)}
          << Picture{"external_editor_failtoextract.png", 24, 24, window.arg(light)}
          << Picture{"external_editor_failtoextract_dark.png", 24, 24, window.arg(dark)};
        p << Picture{"close16.svg", 16, 16,
                     circle(8, 8, 7, "#3d3d3d", "#929292") +
                         "<path d=\"M5.5 5.5 L10.5 10.5 M10.5 5.5 L5.5 10.5\" stroke=\"#e0e0e0\" stroke-width=\"1.6\"/>"};
    }
    // The arcs have the sweep flag 0, which makes them bulge downwards from left to right; with 1
    // they would curve up over the body.
    p << Picture{"database.svg", 20, 20,
                 "<ellipse cx=\"10\" cy=\"5\" rx=\"6.5\" ry=\"2.5\" fill=\"#6c6c6c\" stroke=\"#cccccc\"/>\n"
                 "<path d=\"M3.5 5 v10 a6.5 2.5 0 0 0 13 0 v-10\" fill=\"#5c5c5c\" stroke=\"#cccccc\"/>\n"
                 "<path d=\"M3.5 10 a6.5 2.5 0 0 0 13 0\" fill=\"none\" stroke=\"#cccccc\"/>"};
    // The folder outline and colours repeat those of folder.svg, with a dot added, so the two have
    // to be changed together.
    p << Picture{"folder-managed.svg", 20, 20,
                 "<path d=\"M2.5 5.5 h5 l2 2 h8 v9 h-15 z\" fill=\"#5c5c5c\" stroke=\"#cccccc\"/>\n"
                 "<circle cx=\"14\" cy=\"13\" r=\"2.5\" fill=\"#8fb8e8\"/>"};
    // The elbow starts at the lower edge of the first folder, y 10, and ends at x 6, where the
    // outline of the second folder begins.
    p << Picture{"folder-recurse.svg", 20, 20,
                 "<path d=\"M2.5 3.5 h4 l1.5 1.5 h5 v5 h-10.5 z\" fill=\"#5c5c5c\" stroke=\"#cccccc\"/>\n"
                 "<path d=\"M6.5 10.5 h4 l1.5 1.5 h5.5 v5 h-11 z\" fill=\"#5c5c5c\" stroke=\"#cccccc\"/>\n"
                 "<path d=\"M4 10 v4 h2\" fill=\"none\" stroke=\"#cccccc\"/>"};
    return p;
}

// Replaces the file's contents and reports whether all of the data went out. A failure can leave
// an empty or partial file behind.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    // QFile buffers writes, so an error such as a full disk may not show until the buffer is
    // flushed; the result of write alone would miss it.
    return f.flush();
}

// Reads size bytes, at most 4, as a little-endian number, going from the last byte down: 28 00 00
// 00 in hex gives 40. The caller must make sure that at + size lies within d.
quint32 le(const QByteArray& d, int at, int size)
{
    quint32 v = 0;
    // The cast to quint8 matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and set all the higher bits of the result.
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(d.at(at + i));
    return v;
}

// Qt's icon writer leaves the bytes that pad each transparency-mask row to 32 bits unset, so the
// file changed from run to run; they are zero here. Layout: 6-byte header, 16-byte entries, each
// image an info header, the colour rows, then the mask rows.
void clearMaskPadding(QByteArray& d)
{
    // The image count is in bytes 4 and 5, so anything shorter than the header has nothing to
    // read.
    if (d.size() < 6)
        return;
    const int count = int(le(d, 4, 2));
    // Entries that would run past the end of the data are not looked at, whatever the count
    // claims. An entry's last four bytes, at 12, hold the offset of its image.
    for (int e = 0; e < count && 6 + 16 * e + 16 <= d.size(); ++e) {
        const int offset = int(le(d, 6 + 16 * e + 12, 4));
        // Skips entries this arithmetic does not fit: a header size other than 40 means the image
        // is not stored as a plain bitmap, and below 16 bits per pixel a colour table would lie
        // between header and colour rows and shift the mask. An offset too large for int turns
        // negative and is skipped as well.
        if (offset < 0 || offset + 40 > d.size() || le(d, offset, 4) != 40 || le(d, offset + 14, 2) < 16)
            continue;
        const int width = int(le(d, offset + 4, 4));
        // The icon format stores the height of the colour rows and mask rows together, so a 48
        // pixel image says 96 here.
        const int height = int(le(d, offset + 8, 4)) / 2;
        const int bits = int(le(d, offset + 14, 2));
        // Both kinds of row are rounded up to whole 4-byte units. At width 48 and 32 bits a colour
        // row is 192 bytes; a mask row needs 6 bytes and takes 8, so bytes 6 and 7 of each are
        // cleared. At a width that is a multiple of 32, used equals maskRow and nothing changes.
        const int colourRow = (width * bits + 31) / 32 * 4;
        const int maskRow = (width + 31) / 32 * 4;
        const int used = (width + 7) / 8;
        const int mask = offset + 40 + colourRow * height;
        for (int y = 0; y < height; ++y)
            for (int x = used; x < maskRow; ++x)
                if (mask + y * maskRow + x < d.size())
                    d[mask + y * maskRow + x] = 0;
    }
}

// Rasterises the picture at its own size and writes it in the format named by the path's suffix.
// It returns false if the SVG does not parse or the image cannot be written, including when Qt has
// no writer for that format.
bool render(const Picture& p, const QString& path)
{
    const QString format = QFileInfo(path).suffix().toLower();
    QSvgRenderer renderer(svg(p.width, p.height, p.body).toUtf8());
    if (!renderer.isValid())
        return false;
    QImage image(p.width, p.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and most bodies do not cover the whole area, so without
    // this the uncovered pixels would be random.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted and written, so that no
        // drawing is still open on it.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    // All formats but ico go straight to the file. An icon is first written to memory, because its
    // mask padding has to be cleared before the bytes reach the disk.
    if (format != QLatin1String("ico")) {
        QImageWriter writer(path, format.toLatin1());
        return writer.write(image.convertToFormat(QImage::Format_ARGB32));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)))
        return false;
    QByteArray data = buffer.data();
    clearMaskPadding(data);
    return writeFile(path, data);
}

} // namespace

// Two rasterised pictures are the same when their sizes match and no channel differs by more
// than one level: the raster engine's vector paths round differently on some processors.
int samePictures(const char* a, const char* b)
{
    // An unreadable file gives a null image, and converting it leaves it null, so the test below
    // reports a difference even if both files are unreadable. Using one format for both also makes
    // each pixel a single QRgb, which the row pointers rely on.
    const QImage x = QImage(QString::fromLocal8Bit(a)).convertToFormat(QImage::Format_ARGB32);
    const QImage y = QImage(QString::fromLocal8Bit(b)).convertToFormat(QImage::Format_ARGB32);
    if (x.isNull() || y.isNull() || x.size() != y.size())
        return 1;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        // Each channel is judged alone: 128 against 129 passes, 128 against 130 fails. Colour is
        // compared even where a pixel is fully transparent.
        for (int col = 0; col < x.width(); ++col)
            if (qAbs(qRed(p[col]) - qRed(q[col])) > 1 || qAbs(qGreen(p[col]) - qGreen(q[col])) > 1
                || qAbs(qBlue(p[col]) - qBlue(q[col])) > 1 || qAbs(qAlpha(p[col]) - qAlpha(q[col])) > 1)
                return 1;
    }
    return 0;
}

// Runs in one of two modes: comparing two images, or generating the whole set into a directory.
// The exit code is 0 for success or equal pictures, 1 for a failure or a difference and 2 for
// wrong arguments.
int main(int argc, char** argv)
{
    // Created before the arguments are counted, because Qt takes argc by reference and removes
    // options it knows, such as -platform, from the list.
    QGuiApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--same") == 0)
        return samePictures(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_style_images <rawlib/resources>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the output directory too if it is missing, and succeeds when it already exists, so
    // the tool can be run again over earlier output.
    if (!out.mkpath(QStringLiteral("images"))) {
        std::fprintf(stderr, "cannot create %s/images\n", argv[1]);
        return 1;
    }
    QStringList files;
    for (const Picture& p : pictures()) {
        const QString path = out.filePath(QStringLiteral("images/") + p.name);
        // SVG text is written directly, with no rendering. For a .gif the picture's size and body
        // are not used, so any name with that ending would get the same animation. The test is
        // case-sensitive.
        const bool ok = p.name.endsWith(QLatin1String(".svg"))   ? writeFile(path, svg(p.width, p.height, p.body).toUtf8())
                        : p.name.endsWith(QLatin1String(".gif")) ? writeFile(path, spinnerGif())
                                                                 : render(p, path);
        // The first failure ends the run. The bundle list is written after the loop, so it is not
        // updated for an incomplete set, though images already written stay in place.
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // Stored relative to the .qrc file, which is how the resource compiler looks files up;
        // with the prefix "/" the program reaches them as :/images/ plus the name.
        files << QStringLiteral("images/") + p.name;
    }
    // The style sheet is listed but not generated here, so it must already be under stylesheets in
    // the output directory when the resources are compiled.
    QString qrc = QStringLiteral("<!-- Written by tools/gen_style_images. -->\n<RCC>\n  <qresource prefix=\"/\">\n"
                                 "    <file>stylesheets/stylesheet.css</file>\n");
    // Names go into the XML unescaped, so a picture name must not contain characters such as & or
    // <.
    for (const QString& f : files)
        qrc += QStringLiteral("    <file>%1</file>\n").arg(f);
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    if (!writeFile(out.filePath(QStringLiteral("StyleResources.qrc")), qrc.toUtf8())) {
        std::fprintf(stderr, "cannot write the resource list\n");
        return 1;
    }
    // The cast matches %d, since the list's size type can be wider than int.
    std::printf("%d images written\n", int(files.size()));
    return 0;
}
