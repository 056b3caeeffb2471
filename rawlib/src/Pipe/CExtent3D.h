#pragma once
// The extent of a cloud of 3-D points along 37 fixed unit normals: per normal the smallest and
// largest projection. Inside tests, signed distances, thickness and a ray-cast volume estimate.

class CExtent3D
{
public:
    static constexpr int kNormals = 37;
    static const double m_adNormals[kNormals][3];

    CExtent3D() { Reset(); }
    virtual ~CExtent3D() = default;

    virtual void AddNewPoint(double x, double y, double z);
    virtual void Reset();
    virtual bool IsPointInside(double x, double y, double z) const;
    // Negative inside (the smallest margin to a face), positive outside (the largest overshoot).
    virtual double MeasureDistance(double x, double y, double z) const;
    virtual void Expand(double amount);
    // Ray casting on an n x n grid across the two shorter axes; 0 for n < 1.
    virtual double EstimateVolume(int n) const;
    // The normal index is clamped to 0 ... 36.
    virtual double GetThickness(int i) const;
    virtual double GetMinimumThickness() const;
    virtual void GetMinimumThickness(int& index, double& value) const;
    virtual double GetMaximumThickness() const;
    virtual void GetMaximumThickness(int& index, double& value) const;
    virtual int GetNormalCount() const { return kNormals; }
    virtual bool GetNormalMinMax(int i, double& min, double& max) const;
    virtual bool SetNormalMinMax(int i, double min, double max);
    virtual bool GetNormal(int i, double& x, double& y, double& z) const;

private:
    static double project(int i, double x, double y, double z)
    {
        return m_adNormals[i][2] * z + (m_adNormals[i][1] * y + m_adNormals[i][0] * x);
    }

    double m_min[kNormals];
    double m_max[kNormals];
};
