// A preset's correction layers in its XML form: a layer is written only when the stack has it
// and its mask is in use; a layer number outside the stack writes nothing.
#include "Preset.h"
#include "QLMVParams.h"

#include <QXmlStreamWriter>

#include <gtest/gtest.h>

TEST(PresetLayerWriting, ALayerNumberOutsideTheStackWritesNothing)
{
    Preset preset;
    QLMVParams* stack = preset.paramsStack();
    ASSERT_EQ(stack->count(), 4);
    for (int i = 0; i < stack->count(); ++i)
        stack->mask(i)->type = MASK_RADIAL;  // every layer in use: only the number can refuse
    for (int n : {-1, 0, stack->count(), stack->count() + 1}) {
        QString text;
        QXmlStreamWriter writer(&text);
        preset.writeCorrectionLayer(writer, n);
        EXPECT_TRUE(text.isEmpty()) << "layer " << n << ": " << text.toStdString();
    }
    QString text;
    QXmlStreamWriter writer(&text);
    preset.writeCorrectionLayer(writer, stack->count() - 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<correctionLayer%1>").arg(stack->count() - 1))) << text.toStdString();
}

TEST(PresetLayerWriting, OnlyLayersWhoseMaskIsInUseAreWritten)
{
    Preset preset;
    QLMVParams* stack = preset.paramsStack();
    for (int i = 1; i < stack->count(); ++i)
        stack->mask(i)->type = MASK_NONE;
    stack->mask(2)->type = MASK_RADIAL;
    QString text;
    QXmlStreamWriter writer(&text);
    preset.toXml(writer);
    EXPECT_FALSE(text.contains(QLatin1String("<correctionLayer1>")));
    EXPECT_TRUE(text.contains(QLatin1String("<correctionLayer2>")));
    EXPECT_FALSE(text.contains(QLatin1String("<correctionLayer3>")));
    EXPECT_FALSE(text.contains(QLatin1String("<correctionLayer4>")));
}
