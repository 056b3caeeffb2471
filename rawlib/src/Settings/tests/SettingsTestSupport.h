#pragma once
// Shared fixtures of the settings model tests: the real option catalogue, two small region kinds
// standing in for the region classes (one plain, one clone), the factory that makes them from
// their type words, and a catcher of debug messages. Include it in one file per test program.

#include "Options/OptionList.h"
#include "Regions/RegionFactory.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Options/XmpNamespaces.h"

#include <QByteArray>
#include <QPointF>
#include <QTransform>
#include <QStringList>

// A plain region kind with one property of its own.
class TestRegion : public SettingsRegion
{
public:
    explicit TestRegion(RegionType type = Circular) : SettingsRegion(type) { ++live(); }
    ~TestRegion() override { --live(); }
    // Regions of this kind alive now, to see that none is left behind.
    static int& live()
    {
        static int s_live = 0;
        return s_live;
    }
    int xmpVersion() const override { return 1; }
    const char* regionText() const override { return m_type == Circular ? "Circular" : "BezierClone"; }
    BString genericName() const override { return BString(m_type == Circular ? "Circle" : "Clone"); }
    SettingsRegion* duplicate() const override
    {
        TestRegion* copy = new TestRegion(m_type);
        copy->update(*this);
        return copy;
    }
    void update(const SettingsRegion& other) override
    {
        SettingsRegion::update(other);
        if (const TestRegion* t = dynamic_cast<const TestRegion*>(&other)) {
            radius = t->radius;
            centre = t->centre;
        }
    }
    void applyTransform(const QTransform& t) override { centre = t.map(centre); }
    bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns) override
    {
        bool ok = SettingsRegion::saveXMP(meta, path, ns);
        meta.SetProperty_Int(ns.toUtf8().constData(), (path + "breg:radius").toUtf8().constData(), radius, 0);
        meta.SetProperty(ns.toUtf8().constData(), (path + "breg:cx").toUtf8().constData(),
                         XQString(QString::number(centre.x(), 'g', 17)), 0);
        meta.SetProperty(ns.toUtf8().constData(), (path + "breg:cy").toUtf8().constData(),
                         XQString(QString::number(centre.y(), 'g', 17)), 0);
        return ok;
    }
    bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns) override
    {
        bool ok = SettingsRegion::loadXMP(meta, path, ns);
        // A damaged item: its reader throws, as the toolkit does on a malformed property.
        if (meta.DoesPropertyExist(ns.toUtf8().constData(), (path + "breg:damaged").toUtf8().constData()))
            throw XMP_Error(kXMPErr_BadXPath, "damaged region");
        XMP_Int32 r = 0;
        if (meta.GetProperty_Int(ns.toUtf8().constData(), (path + "breg:radius").toUtf8().constData(), &r, nullptr))
            radius = r;
        XQString c;
        if (meta.GetProperty(ns.toUtf8().constData(), (path + "breg:cx").toUtf8().constData(), &c, nullptr))
            centre.setX(c.value().toDouble());
        if (meta.GetProperty(ns.toUtf8().constData(), (path + "breg:cy").toUtf8().constData(), &c, nullptr))
            centre.setY(c.value().toDouble());
        return ok;
    }

    int radius = 0;
    QPointF centre;
};

namespace RegionFactory {
SettingsRegion* createFromTypeWord(const QString& word)
{
    if (word == QLatin1String("circular"))
        return new TestRegion(SettingsRegion::Circular);
    if (word == QLatin1String("bezierclone"))
        return new TestRegion(SettingsRegion::BezierClone);
    return nullptr;
}
void resetShapeCache(SettingsRegion*) {}
}

inline void setUpCatalogue()
{
    OptionList::buildFactoryDefaults();
}

inline TestRegion* region(int id, int pos, int radius = 0, SettingsRegion::RegionType type = SettingsRegion::Circular)
{
    TestRegion* r = new TestRegion(type);
    r->regionid = id;
    r->regionpos = pos;
    r->radius = radius;
    r->setName(BString(QString("region %1").arg(id)));
    return r;
}

inline SettingsLayer* layer(int id, int pos, bool withOptions = true)
{
    SettingsLayer* l = new SettingsLayer(withOptions ? new OptionList(true) : nullptr, QMap<int, SettingsRegion*>());
    l->layerId = id;
    l->layerPos = pos;
    l->name = BString(QString("layer %1").arg(id));
    return l;
}

// Layer ids in position order, for comparing stacking orders.
inline QList<int> idsByPosition(const Settings& s)
{
    QList<int> ids;
    for (SettingsLayer* l : s.layersByPosition)
        ids << l->layerId;
    return ids;
}

inline QList<int> positionKeys(const Settings& s)
{
    return s.layersByPosition.keys();
}

// Collects the debug messages written while it lives.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        messages().clear();
        m_previous = qInstallMessageHandler(&MessageCatcher::handle);
    }
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }
    bool saw(const QString& part) const
    {
        for (const QString& m : messages())
            if (m.contains(part))
                return true;
        return false;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { messages() << message; }
    QtMessageHandler m_previous = nullptr;
};

// What a version's settings mean, compared layer by layer: ids, options with their values, names,
// enabled flags and regions (id, kind, name, enabled flag, blend mode, own property).
inline QString contentDifference(const Settings& a, const Settings& b, bool compareNames = true)
{
    if (a.layers.keys() != b.layers.keys())
        return QStringLiteral("layer ids differ");
    for (SettingsLayer* la : a.layers) {
        SettingsLayer* lb = b.layers.value(la->layerId);
        const QString where = QStringLiteral("layer %1: ").arg(la->layerId);
        if (!la->options != !lb->options)
            return where + "option list present in one only";
        if (la->options && !la->options->identical(*lb->options))
            return where + "options differ";
        if (compareNames && la->name != lb->name)
            return where + "names differ: " + la->name.toQString() + " / " + lb->name.toQString();
        if (la->enabled() != lb->enabled())
            return where + "enabled flags differ";
        if (la->regions.keys() != lb->regions.keys())
            return where + "region ids differ";
        for (SettingsRegion* ra : la->regions) {
            auto* ta = dynamic_cast<TestRegion*>(ra);
            auto* tb = dynamic_cast<TestRegion*>(lb->regions.value(ra->regionid));
            if (!ta || !tb || ta->type() != tb->type() || ta->radius != tb->radius || ta->name() != tb->name()
                || ta->enabled() != tb->enabled() || ta->blendMode() != tb->blendMode())
                return where + QStringLiteral("region %1 differs").arg(ra->regionid);
        }
    }
    return QString();
}
