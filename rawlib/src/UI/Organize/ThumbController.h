/*
 * Joins three types: the controller owns an ImageLayouts map, which holds one ImageLayout for each
 * registered item. The controller looks an item's layout up and has it recomputed, and the layout
 * reports back to its item. Items must be unregistered before they are deleted, as setSize goes
 * through the listed pointers.
 */
#pragma once
// What every thumbnail of one grid shares: the vocabulary of its drawn features, one layout
// (a rectangle per feature) per item, the size arithmetic of a thumbnail and one cached image
// per feature. GUI thread only.

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

class ThumbItem;
class ThumbView;

class ThumbController
{
public:
    // The numbers index the pixmap and file name vectors and are keys of the file name table, and
    // isFrameFeature tests ranges of them, so renumbering means changing all of these together.
    enum Features {
        None = 0, Cell = 1, CellHover = 2, CellSelected = 3, RatingNumber = 4, RatingFeature = 5, SpareStar = 6,
        EditFlag = 7, StackFeature = 8, PinSlot = 9, PickedImage = 10, RejectedImage = 11, TagFeature = 12,
        TagHover = 13, Spare14 = 14, CatalogueImage = 15, Spare16 = 16, NameBand = 17, Spare18 = 18,
        Picture = 19, Spare20 = 20, Spare21 = 21, MasterBadge = 22, StackCount = 23, LabelHover = 24,
        LabelFeature = 25, LabelRed = 26, LabelPurple = 30, LabelFrame1 = 31, LabelFrameHover1 = 36,
        LabelFrameSelected1 = 41, LabelFrameSelected5 = 45, SettingD = 46, SettingC = 47, SettingDC = 48,
        SettingDP = 49, SettingCP = 50, SettingDCP = 51, MasterRef = 52, Missing = 53, Spare54 = 54, Spare55 = 55
    };
    // Has to stay one above the highest feature, now 55, since it sizes both vectors.
    static constexpr int kFeatureCount = 56;

    explicit ThumbController(ThumbView* view);
    virtual ~ThumbController();

    void registerThumbItem(ThumbItem* item);
    void unregisterThumbItem(ThumbItem* item);
    void setSize(QSize size);
    QRectF getRect(ThumbItem* item, Features feature) const;
    QPixmap& getPixmap(ThumbItem* item, Features feature, QSize size);
    void updateFlagRect(ThumbItem* item, Features feature, int n);
    void updateImageSize(ThumbItem* item);

    static QSize CalculateThumbSize(QSize image, QSize box, bool upright, int mode, double& scale);
    static bool isFrameFeature(int feature);

    ThumbView* m_view;
    QList<ThumbItem*> m_thumbItems;
    QVector<QPixmap> m_pixmaps;
    QVector<QString> m_fileNames;
    QList<Features> m_clickFeatures;
    int m_hoverFeature = 0;
    // Owned and deleted by the destructor; a pointer because the class is defined further down.
    class ImageLayouts* m_layouts;
    // Chooses the fitting in CalculateThumbSize: 0 both sides, 1 height, 2 width.
    int m_layoutMode = 0;

private:
    void setupActions();
    void loadFilenames();
};

class ImageLayout
{
public:
    ImageLayout() = default;
    explicit ImageLayout(ThumbItem* item);
    void setSize(QSize size, int mode);
    void updateRect(int w, int h, int x, int y, double scale);

    QMap<ThumbController::Features, QRectF> m_rects;
    ThumbItem* m_item = nullptr;
    // The picture's right edge, set by updateRect and used to place flags from the right.
    int m_right = 0;
};

class ImageLayouts : public QMap<ThumbItem*, ImageLayout>
{
public:
    ImageLayout* find(ThumbItem* item);
    void create(ThumbItem* item);
};
