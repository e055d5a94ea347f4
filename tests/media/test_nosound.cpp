// The ringtone preview on a computer without a sound device (the test runs with a sound server
// that does not exist): the player module loads and the preview file is made, but nothing can
// be heard, and the dialog says so instead of playing nothing without a word.
#include "media/formring.h"
#include "media/mediaplayercontrol.h"
#include "platform/strings.h"
#include "tests/media/mediatest.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace riz;
using namespace riz::test;

namespace {

class NoSoundDevice : public MediaUnit
{
};

TEST_F(NoSoundDevice, ThePreviewSaysThatNoSoundCanBePlayed)
{
    PutCategory({5, "RING", "Klassik", ""}, kNow);
    PutItem(5, {51, "RING", "Kurz", "Kurz:d=4,o=5,b=120:a,p,a,p,a,p,a"});
    DialogDriver::Push("TFormRing", [&](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormRing&>(d);
        TMediaPlayerControl& player = *f.MPlayer;
        ClickItem(f.LVRing, f.LVRing->model()->index(0, 0), true);
        EXPECT_EQ(DataModuleSMS->OptionId, 51);
        ASSERT_TRUE(WaitFor([&] { return player.LNoPlayer->isVisibleTo(&f); }));
        EXPECT_EQ(player.LNoPlayer->text(), LoadQStr(52160));
    });
    TFormRing form;
    form.SetCategory(5);
    form.Run();
}

} // namespace
