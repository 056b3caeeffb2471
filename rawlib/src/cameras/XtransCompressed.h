#pragma once
// Compressed X-Trans raw data into 16-bit sensor samples. The entropy decoding is LibRaw's;
// this class feeds it the library's memory buffer and decodes its strips on threads of its
// own, polling cancellation between strips.

#include "Utilities/Image/BufferedPointer.h"

#include <QSize>

class ICancellationSource;

class IXtransCompressed
{
public:
    virtual ~IXtransCompressed() = default;
    virtual bool parseXtransHeader() = 0;
    virtual QSize rawSize() const = 0;
    virtual bool decompress(const char (&pattern)[6][6], IMemoryBufferPtr<unsigned short>& out,
                            const ICancellationSource& cancel) = 0;
};

class XtransCompressed : public IXtransCompressed
{
public:
    explicit XtransCompressed(IMemoryBufferPtr<unsigned char>& buffer);
    ~XtransCompressed() override;
    XtransCompressed(const XtransCompressed&) = delete;
    XtransCompressed& operator=(const XtransCompressed&) = delete;

    bool parseXtransHeader() override;
    QSize rawSize() const override;
    bool decompress(const char (&pattern)[6][6], IMemoryBufferPtr<unsigned short>& out,
                    const ICancellationSource& cancel) override;

    // How N strips are shared among W workers: the first strip of each range, W + 1 entries
    // (the last range is the calling thread's).
    static QVector<int> stripRanges(int strips, int workers);

    class Private;

private:
    Private* d;
};
