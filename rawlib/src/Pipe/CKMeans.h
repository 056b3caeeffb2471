#pragma once
// K-means clustering of vectors of doubles. Missing means are placed at random within the range
// of the vectors; the generator's state carries over from one run to the next.

class CKMeans
{
public:
    CKMeans(int nVectorsMax, int nMeansMax, int nDimensions);
    CKMeans(const CKMeans& other);
    CKMeans& operator=(const CKMeans& other);
    virtual ~CKMeans();

    virtual int getNVectorsMax() const { return m_vectorCapacity; }
    virtual int getNVectorsActual() const { return m_vectorCount; }
    virtual int getNMeansMax() const { return m_meanCapacity; }
    virtual int getNMeansActual() const { return m_meanCount; }
    virtual int getNDimensions() const { return m_dimensions; }
    // Ignored once the capacity is reached.
    virtual void addNewVector(const double* v);
    virtual void addNewVectors(int n, const double* v);
    virtual void addNewMean(const double* m);
    virtual void addNewMeans(int n, const double* m);
    // At most 50 rounds; stops once the largest move of a mean is below the threshold.
    virtual void runKMeans(double threshold);
    // Leave `out` untouched for an index outside the count.
    virtual void getMean(int i, double* out) const;
    virtual void getVector(int i, double* out) const;
    // -1 outside the vectors, and before the first run.
    virtual int getMeanID(int i) const;
    virtual int getNUsedMeans() const;

    // Slot addresses within the capacity (not the count), else null.
    double* getVectorPtr(int i);
    double* getMeanPtr(int i);
    void generateMissingMeans();
    void assignMeansToVectors();
    // The largest absolute change of any coordinate of any mean.
    double computeNewMeans();
    void copy(const CKMeans& other);

    long long generatorState() const { return m_generatorState; }

private:
    void release();

    int m_vectorCapacity = 0;
    int m_meanCapacity = 0;
    int m_dimensions = 0;
    double* m_means = nullptr;
    double* m_vectors = nullptr;
    int* m_meanIds = nullptr;
    int m_vectorCount = 0;
    int m_meanCount = 0;
    long long m_generatorState = 0;
};
