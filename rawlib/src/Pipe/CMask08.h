#pragma once
// An 8-bit mask with its own size and an offset into the image it covers: blur, 3 x 3 dilation
// and erosion, scan-line seed fill, extent, hole removal and circles. The red-eye renderer grows
// and cleans the pupil in one.

class CMask08
{
public:
    CMask08(int xSize, int ySize, unsigned char value = 0, int xOffset = 0, int yOffset = 0);
    CMask08(const CMask08& other);
    CMask08& operator=(const CMask08& other);
    virtual ~CMask08();

    virtual int getXSize() const { return m_xSize; }
    virtual int getYSize() const { return m_ySize; }
    // 3-tap blur (1, weight, 1), rows then columns; weight <= 0 counts as 1.
    virtual void blur(int weight);
    virtual void dilate();
    virtual void erode();
    // The 4-connected region of the value at (x, y) becomes fillValue, all else otherValue;
    // returns the pixels filled (0 for a point outside the mask).
    virtual int seed(int x, int y, unsigned char fillValue, unsigned char otherValue);
    virtual void removeHoles(unsigned char value);
    // Bounding box of the non-zero pixels; returns the sum of their values.
    virtual int getExtent(int& xMin, int& yMin, int& xMax, int& yMax) const;
    virtual void print(char*) const {}
    virtual int xMaskToImage(int x) const { return x + m_xOffset; }
    virtual int yMaskToImage(int y) const { return y + m_yOffset; }
    virtual int xImageToMask(int x) const { return x - m_xOffset; }
    virtual int yImageToMask(int y) const { return y - m_yOffset; }
    virtual void Circle(int cx, int cy, int r, unsigned char v, bool filled);
    virtual void ScrollUp();
    virtual void ScrollDown();

    // Clamped to the mask: a position outside reads or writes the nearest edge pixel.
    unsigned char& operator()(int x, int y) { return *at(x, y); }
    unsigned char operator()(int x, int y) const { return *at(x, y); }
    unsigned char getValue(int x, int y) const { return *at(x, y); }
    void setValue(int x, int y, unsigned char v) { *at(x, y) = v; }
    // Writes only inside; true when it wrote.
    bool setValueConditional(int x, int y, unsigned char v);
    void FillMaskColumn(int x, int y0, int y1, unsigned char v);
    void FillMaskRow(int y, int x0, int x1, unsigned char v);
    void copy(const CMask08& other);

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_xSize && y < m_ySize; }
    unsigned char* pixels() { return m_pixels; }
    const unsigned char* pixels() const { return m_pixels; }

private:
    unsigned char* at(int x, int y) const;

    int m_xOffset = 0;
    int m_yOffset = 0;
    int m_xSize = 0;
    int m_ySize = 0;
    unsigned char* m_pixels = nullptr;
    // What a clamped access of an empty mask reaches.
    mutable unsigned char m_none = 0;
};
