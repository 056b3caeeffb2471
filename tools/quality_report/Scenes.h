// Test material of the quality report: degradations of a photograph and generated drawings,
// colour charts and a deep-sky field. Every generator is seeded, so the report repeats run to run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 8-bit RGB, rows packed.
struct Rgb8 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> px;
    uint8_t* at(int x, int y) { return &px[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    size_t pixels() const { return size_t(width) * size_t(height); }
    static Rgb8 make(int w, int h)
    {
        Rgb8 r;
        r.width = w;
        r.height = h;
        r.px.assign(size_t(w) * size_t(h) * 3, 0);
        return r;
    }
};

struct Degradation {
    std::string name;
    enum Kind { None, Exposure, Cast, Noise, Jpeg } kind = None;
    float a = 1, b = 1, c = 1;  // exposure factor; cast gains; noise sigma; JPEG quality
};

// The table of degradations the report runs on every photograph.
std::vector<Degradation> degradationTable();

// Applies one degradation. JPEG goes through the image layer's encoder and decoder.
bool degrade(const Rgb8& in, const Degradation& d, Rgb8& out, std::string& error);

// A generated scene and the pixels where its own measures look.
struct Scene {
    std::string name;
    Rgb8 image;
    std::vector<uint8_t> faint;  // deep sky: 1 inside a faint galaxy's core
    std::vector<uint8_t> sky;    // deep sky: 1 on empty sky
};

std::vector<Scene> generatedScenes();
