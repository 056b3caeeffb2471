// Red-eye detection and correction. Faces and their eyes are found on the image's luma with the
// face kit's cascades; inside each eye the red pixels (red well above green and blue) form the
// pupil region. Correction replaces the red of those pixels by the mean of green and blue and
// darkens them, with a soft edge so that the iris around the pupil keeps its colour.
#include "RedEye.h"

#include "FaceDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using lmv::facekit::FaceDetector;
using lmv::facekit::Rect;

struct Layout {
    int bytesPerSample;
    int bytesPerPixel;
    int red, green, blue;  // sample index of each colour
};

bool layoutOf(int32_t format, Layout* l)
{
    switch (format) {
    case RE_FMT_RGB8: *l = {1, 3, 0, 1, 2}; return true;
    case RE_FMT_BGR8: *l = {1, 3, 2, 1, 0}; return true;
    case RE_FMT_RGBA8: *l = {1, 4, 0, 1, 2}; return true;
    case RE_FMT_BGRA8: *l = {1, 4, 2, 1, 0}; return true;
    case RE_FMT_RGB16: *l = {2, 6, 0, 1, 2}; return true;
    case RE_FMT_BGR16: *l = {2, 6, 2, 1, 0}; return true;
    case RE_FMT_RGBA16: *l = {2, 8, 0, 1, 2}; return true;
    default: return false;
    }
}

struct View {
    uint8_t* base;
    int width, height, stride;
    Layout l;

    uint8_t* at(int x, int y) const { return base + size_t(y) * size_t(stride) + size_t(x) * size_t(l.bytesPerPixel); }
    int get(const uint8_t* px, int sample) const
    {
        if (l.bytesPerSample == 1)
            return px[sample];
        uint16_t v;
        memcpy(&v, px + 2 * sample, 2);
        return v >> 8;
    }
    void rgb(int x, int y, int* r, int* g, int* b) const
    {
        const uint8_t* px = at(x, y);
        *r = get(px, l.red);
        *g = get(px, l.green);
        *b = get(px, l.blue);
    }
    // Sets a colour sample from a value in 8-bit units (fractions kept in 16-bit samples).
    void set(uint8_t* px, int sample, float value) const
    {
        value = std::clamp(value, 0.0f, 255.0f);
        if (l.bytesPerSample == 1) {
            px[sample] = uint8_t(std::lround(value));
        } else {
            const uint16_t v = uint16_t(std::lround(value * 257.0f));
            memcpy(px + 2 * sample, &v, 2);
        }
    }
};

bool viewOf(const RE_IMAGE* image, View* v)
{
    if (!image || image->size < sizeof(RE_IMAGE) || !image->pixels || image->width <= 0 || image->height <= 0)
        return false;
    if (!layoutOf(image->format, &v->l))
        return false;
    if (image->stride < image->width * v->l.bytesPerPixel)
        return false;
    v->base = static_cast<uint8_t*>(image->pixels);
    v->width = image->width;
    v->height = image->height;
    v->stride = image->stride;
    return true;
}

// How red a pixel is, 0..1: the share of red that green and blue do not explain.
float redness(int r, int g, int b)
{
    const int other = std::max(g, b);
    if (r < 50 || r <= other)
        return 0;
    return float(r - other) / float(r);
}

const float kRedThreshold = 0.45f;


void listInit(RE_LIST* l) { l->next = l->prev = l; }

void listAppend(RE_LIST* head, RE_LIST* node)
{
    node->prev = head->prev;
    node->next = head;
    head->prev->next = node;
    head->prev = node;
}

bool listLooksValid(const RE_LIST* l) { return l && l->next && l->prev; }

// The red pupil inside one eye box, in this image's pixels.
bool findPupil(const View& v, const Rect& eye, float* cx, float* cy, float* radius, int* confidence)
{
    const int x0 = std::max(0, eye.x), y0 = std::max(0, eye.y);
    const int x1 = std::min(v.width, eye.x + eye.width), y1 = std::min(v.height, eye.y + eye.height);
    if (x1 - x0 < 3 || y1 - y0 < 3)
        return false;
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int r, g, b;
            v.rgb(x, y, &r, &g, &b);
            if (redness(r, g, b) >= kRedThreshold) {
                sx += x;
                sy += y;
                ++count;
            }
        }
    const int area = (x1 - x0) * (y1 - y0);
    if (count < 4 || count * 100 < area)
        return false;
    *cx = float(sx / count);
    *cy = float(sy / count);
    // The disc holding the red pixels, with a margin for the soft edge.
    *radius = std::sqrt(float(count) / 3.14159265f) * 1.3f + 1.0f;
    *confidence = std::min(100, count * 400 / area);
    return true;
}

// Eye boxes of the image: detected eyes, or where eyes sit in a face whose eyes were not found.
std::vector<Rect> eyeBoxes(const View& v, const RE_RECT* roi)
{
    std::vector<uint8_t> luma(size_t(v.width) * size_t(v.height));
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            int r, g, b;
            v.rgb(x, y, &r, &g, &b);
            // Red is left out of the luma: a red pupil then looks as dark as a normal one.
            luma[size_t(y) * size_t(v.width) + size_t(x)] = uint8_t((g * 2 + b + 1) / 3);
        }
    std::vector<Rect> boxes;
    for (const auto& face : FaceDetector::shared().detect(luma.data(), v.width, v.height, v.width)) {
        const Rect& f = face.face;
        if (roi && (f.centreX() < roi->left || f.centreX() >= roi->right || f.centreY() < roi->top ||
                    f.centreY() >= roi->bottom))
            continue;
        if (face.eyes.size() == 2) {
            boxes.insert(boxes.end(), face.eyes.begin(), face.eyes.end());
        } else {
            const int w = f.width / 4, h = f.height / 5;
            boxes.push_back(Rect{f.x + f.width * 3 / 10 - w / 2, f.y + f.height * 2 / 5 - h / 2, w, h});
            boxes.push_back(Rect{f.x + f.width * 7 / 10 - w / 2, f.y + f.height * 2 / 5 - h / 2, w, h});
        }
    }
    return boxes;
}

uint32_t detectInto(const View& v, int frameWidth, int frameHeight, const RE_RECT* roi, RE_LIST* result)
{
    if (!FaceDetector::shared().isReady())
        return RE_NO_DETECTOR;
    const double sx = double(frameWidth) / v.width, sy = double(frameHeight) / v.height;
    for (const Rect& eye : eyeBoxes(v, roi)) {
        float cx, cy, radius;
        int confidence;
        if (!findPupil(v, eye, &cx, &cy, &radius, &confidence))
            continue;
        auto* region = static_cast<RE_REGION*>(calloc(1, sizeof(RE_REGION)));
        if (!region)
            return RE_ERR_MEMORY;
        region->frameWidth = frameWidth;
        region->frameHeight = frameHeight;
        region->centreX = int32_t(std::lround(cx * sx));
        region->centreY = int32_t(std::lround(cy * sy));
        region->radius = std::max(1, int32_t(std::lround(radius * sx)));
        region->confidence = confidence;
        listAppend(result, &region->link);
    }
    return RE_OK;
}

void correctRegion(const View& v, const RE_REGION& region)
{
    const double sx = region.frameWidth > 0 ? double(v.width) / region.frameWidth : 1.0;
    const double sy = region.frameHeight > 0 ? double(v.height) / region.frameHeight : 1.0;
    const float cx = float(region.centreX * sx), cy = float(region.centreY * sy);
    const float radius = std::max(1.0f, float(region.radius * sx));
    const int x0 = std::max(0, int(cx - radius) - 1), x1 = std::min(v.width, int(cx + radius) + 2);
    const int y0 = std::max(0, int(cy - radius) - 1), y1 = std::min(v.height, int(cy + radius) + 2);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float d = std::hypot(x - cx, y - cy) / radius;
            if (d >= 1)
                continue;
            int r, g, b;
            v.rgb(x, y, &r, &g, &b);
            const float red = redness(r, g, b);
            if (red <= 0)
                continue;
            // Full strength for clearly red pixels, fading for the pink edge and toward the rim.
            const float w = std::min(1.0f, red / kRedThreshold) * std::min(1.0f, (1 - d) * 4);
            const float grey = (g + b) / 2.0f * 0.8f;
            uint8_t* px = v.at(x, y);
            v.set(px, v.l.red, r + w * (grey - r));
            v.set(px, v.l.green, g + w * (grey - g));
            v.set(px, v.l.blue, b + w * (grey - b));
        }
}

}  // namespace

extern "C" {

uint32_t ReDetectAutoEx(const RE_IMAGE* image, const RE_EXTRA* extra, const RE_RECT* roi, RE_PROGRESS progress,
                        void* userData, uint32_t /*flags*/, RE_LIST* result)
{
    View v;
    if (!viewOf(image, &v) || !listLooksValid(result))
        return RE_ERR_ARGUMENT;
    (void)extra;  // the regions are found on this image and only expressed in the frame's size
    const int frameWidth = image->frameWidth > 0 ? image->frameWidth : image->width;
    const int frameHeight = image->frameHeight > 0 ? image->frameHeight : image->height;
    if (progress)
        progress(userData, 0, 1);
    const uint32_t status = detectInto(v, frameWidth, frameHeight, roi, result);
    if (progress)
        progress(userData, 1, 1);
    return status;
}

uint32_t ReCorrectRegions(RE_IMAGE* image, RE_LIST* regions, RE_PROGRESS progress, void* userData, uint32_t)
{
    View v;
    if (!viewOf(image, &v) || !listLooksValid(regions))
        return RE_ERR_ARGUMENT;
    uint32_t total = 0;
    for (RE_LIST* n = regions->next; n != regions; n = n->next)
        ++total;
    uint32_t done = 0;
    for (RE_LIST* n = regions->next; n != regions; n = n->next) {
        correctRegion(v, *reinterpret_cast<const RE_REGION*>(n));
        if (progress)
            progress(userData, ++done, total);
    }
    return RE_OK;
}

uint32_t ReCorrectAuto(RE_IMAGE* image, const RE_RECT* roi, RE_PROGRESS progress, void* userData, uint32_t flags,
                       uint32_t)
{
    RE_LIST list;
    listInit(&list);
    View v;
    if (!viewOf(image, &v))
        return RE_ERR_ARGUMENT;
    uint32_t status = detectInto(v, image->width, image->height, roi, &list);
    if (status == RE_OK)
        status = ReCorrectRegions(image, &list, progress, userData, flags);
    ReListEmpty(&list);
    return status;
}

uint32_t ReListEmpty(RE_LIST* list)
{
    if (!listLooksValid(list))
        return RE_ERR_ARGUMENT;
    RE_LIST* n = list->next;
    while (n != list) {
        RE_LIST* next = n->next;
        free(reinterpret_cast<RE_REGION*>(n));
        n = next;
    }
    listInit(list);
    return RE_OK;
}

}  // extern "C"
