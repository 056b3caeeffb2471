#include "UI/Kit/SvgRenderCache.h"

#include "Globals/Globals.h"

#include <QSvgRenderer>

SvgRenderCache& SvgRenderCache::instance()
{
    // Never destroyed: renderers may still be asked for while other statics go.
    static SvgRenderCache* cache = new SvgRenderCache;
    return *cache;
}

QSvgRenderer* SvgRenderCache::rendererFile(const QString& fileName)
{
    static const QString pattern = (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/images/%1");
    QMap<QString, QSvgRenderer*>& renderers = instance().m_renderers;
    auto it = renderers.constFind(fileName);
    if (it != renderers.constEnd())
        return it.value();
    QSvgRenderer* renderer = new QSvgRenderer(pattern.arg(fileName));
    renderers.insert(fileName, renderer);
    return renderer;
}
