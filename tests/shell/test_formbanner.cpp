/*
 * Tests the banner window: until enough timer ticks have passed for its wait time, it refuses to
 * close and shows a progress bar instead of a close button. It also sizes itself to its picture or
 * caption and opens its link through the replaceable web address opener.
 */
#include "shell/formbanner.h"
#include "tests/support/guiapp.h"
#include "widgets/dialogfont.h"
#include "widgets/orvobanner.h"
#include "widgets/webaddress.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace riz {
namespace {

TEST(FormBanner, RefusesToCloseBeforeItsWaitTime)
{
    struct Case
    {
        int waitMs;
        int ticksUntilClosable;
    };
    // Zero and negative waits must be closable before any tick, and 1100 ms needs one tick more
    // than 1000 ms.
    for (const Case c : {Case{0, 0}, Case{-200, 0}, Case{1000, 5}, Case{1100, 6}}) {
        QPixmap picture(200, 50);
        picture.fill(Qt::blue);
        TFormBanner form({picture, "", c.waitMs});
        form.show();
        for (int tick = 0; tick < c.ticksUntilClosable; ++tick) {
            // The frame's close button and Escape both do nothing yet.
            EXPECT_FALSE(form.close()) << c.waitMs << " ms, tick " << tick;
            QTest::keyClick(&form, Qt::Key_Escape);
            EXPECT_TRUE(form.isVisible()) << c.waitMs << " ms, tick " << tick;
            EXPECT_TRUE(form.ProgressBar()->isVisibleTo(&form));
            EXPECT_FALSE(form.BtnClose()->isVisibleTo(&form));
            // The tick is driven by hand, so the count does not depend on real time.
            form.TimerTick();
        }
        EXPECT_TRUE(form.CanClose()) << c.waitMs;
        EXPECT_FALSE(form.ProgressBar()->isVisibleTo(&form));
        EXPECT_TRUE(form.BtnClose()->isVisibleTo(&form));
        EXPECT_TRUE(form.close()) << c.waitMs;
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(FormBanner, SizesToThePictureAndOpensTheLink)
{
    std::vector<std::string> opened;
    // The opener only records addresses, so the click opens nothing, and it is cleared again
    // before the test ends.
    SetWebAddressOpener([&](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    QPixmap picture(400, 80);
    picture.fill(Qt::green);
    TFormBanner form({picture, "http://sponsor.example/", 400});
    // A 400×80 picture gives 408×140, so the window adds 8 pixels of width and 60 of height around
    // the picture.
    EXPECT_EQ(form.size(), QSize(408, 140));
    EXPECT_EQ(form.Picture()->size(), QSize(400, 80));
    // A narrow picture does not cut the caption in the title bar.
    QPixmap narrow(120, 60);
    narrow.fill(Qt::green);
    TFormBanner small({narrow, "", 400});
    // A 120-pixel picture is narrower than the title, so the width follows the caption instead.
    EXPECT_EQ(small.width(), CaptionWidth(small.windowTitle()));
    EXPECT_GT(small.width(), 128);
    EXPECT_EQ(form.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form.Picture()->toolTip(), QStringLiteral("http://sponsor.example/"));
    form.show();
    QTest::mouseClick(form.Picture(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(opened, std::vector<std::string>{"http://sponsor.example/"});
    SetWebAddressOpener({});

    // Without a link, the picture gets neither a pointing cursor nor a tooltip.
    TFormBanner plain({picture, "", 400});
    EXPECT_EQ(plain.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(plain.Picture()->toolTip().isEmpty());
}

} // namespace
} // namespace riz
