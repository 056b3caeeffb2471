#pragma once
// The Curves tool's designer form over the panel tests' catalogue: its curves widget at a fixed
// size, hot on the DNG with its histogram done, and nothing on the undo stack.
#include "SettingsPanelFixture.h"

#include "UI/Settings/CurvesWidget.h"
#include "Asset/HistogramAsset.h"

#include <memory>

namespace curvesfixture {
constexpr int kSize = 276; // a drawing area of 256 pixels: one pixel is 256 units

inline QString curvesFile()
{
    return QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/tools/Advanced/Curves.ui");
}
} // namespace curvesfixture

class CurvesForm : public SettingsPanels
{
protected:
    void SetUp() override
    {
        SettingsPanels::SetUp();
        importBoth();
        form.reset(new SettingsForm(curvesfixture::curvesFile(), nullptr, Qt::WindowFlags(), false));
        cw = form->findChild<CurvesWidget*>(QStringLiteral("curvesWidget"));
        ASSERT_NE(cw, nullptr);
        cw->setFixedSize(curvesfixture::kSize, curvesfixture::kSize);
        makeHot(dng);
        cw->hotnessChangedAWhileAgo(dng);
        waitHistogram();
        stack()->clear();
    }

    void TearDown() override
    {
        waitHistogram();
        form.reset();
        SettingsPanels::TearDown();
    }

    void waitHistogram()
    {
        if (cw && !cw->histogram().isNull()) {
            AutoUser user;
            cw->histogram()->waitBlock(user);
            spinUntil([&] { return !cw->histogram()->isActive(); });
        }
    }

    CurvesWidget::Curves now()
    {
        CurvesWidget::Curves c;
        EXPECT_TRUE(cw->readCurves(c));
        return c;
    }

    std::unique_ptr<SettingsForm> form;
    CurvesWidget* cw = nullptr;
};
