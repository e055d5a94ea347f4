// The ringtone preview: which catalog items give a preview file, and the player of the
// ringtone dialog with its memory of the last press (offscreen, no sound device needed).
#include "media/audioplayer.h"
#include "media/formring.h"
#include "media/mediaplayercontrol.h"
#include "media/ringtonepreview.h"
#include "tests/media/mediatest.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

using namespace riz;
using namespace riz::test;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

class RingPreview : public MediaUnit
{
};

TEST_F(RingPreview, OnlyAPlayableTuneGivesAPreviewFile)
{
    struct Case
    {
        int id;
        std::string data;
        bool preview;
    };
    const Case cases[] = {
        {1, "Test:d=4,o=5,b=120:a", true},
        // The text ends at the first zero byte.
        {2, std::string("Test:d=4,o=5,b=120:a\0,c,d,e", 27), true},
        {3, "", false},
        {4, "x:d=4:", false},            // no notes
        {5, "no colons", false},         // no notes either
        {6, "x:b=fast:c", false},        // does not parse
        {7, "x:d=0:c", false},           // duration 0
        {8, "x:b=0:c", false},           // tempo 0
        {9, "x:d=1,b=1:c,c,c,c", false}, // sixteen minutes
        {99, "", false},                 // not in the table
    };
    PutCategory({5, "RING", "Klassik", ""}, kNow);
    for (const Case& c : cases)
        if (c.id != 99)
            PutItem(5, {c.id, "RING", "Ton " + std::to_string(c.id), c.data});
    DataModuleSMS->SetCategoryFilter(5);
    const std::string path = RingtonePreviewFile();
    EXPECT_EQ(path, DataModuleSMS->FilePath("temp1.wav"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        WriteFile(path, "older preview");
        EXPECT_EQ(BuildRingtonePreview(DataModuleSMS->CDSLogos, c.id, path), c.preview);
        if (c.preview)
            EXPECT_EQ(std::filesystem::file_size(path), 22168u);
        else
            EXPECT_EQ(ReadFile(path), "older preview");
    }
    // A file that cannot be written is no preview either.
    EXPECT_FALSE(BuildRingtonePreview(DataModuleSMS->CDSLogos, 1, path + ".d/missing/temp1.wav"));
}

TEST_F(RingPreview, PlayerFollowsClicksAndTheLastPress)
{
    PutCategory({5, "RING", "Klassik", ""}, kNow);
    PutItem(5, {51, "RING", "Kurz", "Kurz:d=4,o=5,b=120:a,p,a,p,a,p,a"});
    PutItem(5, {52, "RING", "Stumm", "Stumm:d=4:"});
    PutItem(5, {53, "RING", "Elise", "Elise:d=8,o=5,b=125:e6,d#6,e6,d#6,e6,b,d6,c6,4a"});
    const std::string path = RingtonePreviewFile();

    DialogDriver::Push("TFormRing", [&](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormRing&>(d);
        TMediaPlayerControl& player = *f.MPlayer;
        auto row = [&](int i) { return f.LVRing->model()->index(i, 0); };
        EXPECT_FALSE(player.BtnPlay->isEnabled());

        // A click offers the preview; it does not play before Play was pressed.
        ClickItem(f.LVRing, row(0));
        EXPECT_EQ(DataModuleSMS->OptionId, 51);
        EXPECT_EQ(player.FileName().toStdString(), path);
        ASSERT_TRUE(WaitFor([&] { return player.BtnPlay->isEnabled(); }));
        EXPECT_FALSE(player.IsPlaying());
        player.BtnPlay->click();
        ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
        EXPECT_TRUE(player.LastPressWasPlay());

        // A tune without notes: no preview, the player is closed and stays so; the file of
        // the earlier preview is not played.
        ClickItem(f.LVRing, row(1));
        EXPECT_EQ(DataModuleSMS->OptionId, 52);
        EXPECT_FALSE(player.IsOpen());
        EXPECT_TRUE(player.FileName().isEmpty());
        EXPECT_FALSE(
            WaitFor([&] { return player.IsPlaying() || player.BtnPlay->isEnabled(); }, 500));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));

        // Play was the last press: the next click plays at once.
        ClickItem(f.LVRing, row(2));
        ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
        ASSERT_TRUE(WaitFor([&] { return player.BtnStop->isEnabled(); }));
        player.BtnStop->click();
        ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
        EXPECT_FALSE(player.LastPressWasPlay());

        // After Stop a click only offers the preview; a double click plays it.
        ClickItem(f.LVRing, row(0));
        ASSERT_TRUE(WaitFor([&] { return player.BtnPlay->isEnabled(); }));
        EXPECT_FALSE(WaitFor([&] { return player.IsPlaying(); }, 500));
        ClickItem(f.LVRing, row(2), true);
        EXPECT_EQ(DataModuleSMS->OptionId, 53);
        ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
        EXPECT_TRUE(player.LastPressWasPlay());
    });
    TFormRing form;
    form.SetCategory(5);
    EXPECT_EQ(form.Run(), QDialog::Rejected);
    // Closing the dialog stops and releases the player.
    EXPECT_FALSE(form.MPlayer->IsPlaying());
    EXPECT_FALSE(form.MPlayer->IsOpen());
    EXPECT_TRUE(form.MPlayer->FileName().isEmpty());
}

TEST_F(RingPreview, AFileThePlayerCannotReadLeavesItDisabled)
{
    TMediaPlayerControl player;
    QSignalSpy opened(&player, &TMediaPlayerControl::Opened);
    const std::string path = DataModuleSMS->FilePath("not-a-wave.wav");
    WriteFile(path, "no sound in here");
    player.SetFileName(QString::fromStdString(path));
    player.Open();
    ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
    EXPECT_FALSE(opened.first().first().toBool());
    EXPECT_FALSE(player.BtnPlay->isEnabled());
    player.BtnPlay->click();
    EXPECT_FALSE(WaitFor([&] { return player.IsPlaying(); }, 300));
}

// Without the media module (not installed, or a sound library it needs is missing) the dialog
// works on: a ringtone can still be chosen, the preview says it cannot play, nothing plays.
TEST_F(RingPreview, WithoutThePlayerModuleThePreviewSaysItCannotPlay)
{
    int asked = 0;
    SetAudioPlayerFactory([&](std::string* error) -> std::unique_ptr<IAudioPlayer> {
        ++asked;
        if (error)
            *error = "libriz_mediaplayer.so not found";
        return nullptr;
    });
    struct Restore
    {
        ~Restore() { SetAudioPlayerFactory({}); }
    } restore;
    PutCategory({5, "RING", "Klassik", ""}, kNow);
    PutItem(5, {51, "RING", "Kurz", "Kurz:d=4,o=5,b=120:a,p,a,p,a,p,a"});
    PutItem(5, {53, "RING", "Elise", "Elise:d=8,o=5,b=125:e6,d#6,e6,d#6,e6,b,d6,c6,4a"});

    DialogDriver::Push("TFormRing", [&](QDialog& d) {
        auto& f = static_cast<TFormRing&>(d);
        TMediaPlayerControl& player = *f.MPlayer;
        QSignalSpy opened(&player, &TMediaPlayerControl::Opened);
        EXPECT_FALSE(player.LNoPlayer->isVisibleTo(&f));
        auto row = [&](int i) { return f.LVRing->model()->index(i, 0); };
        ClickItem(f.LVRing, row(0), true);
        EXPECT_EQ(DataModuleSMS->OptionId, 51);
        ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
        EXPECT_FALSE(opened.first().first().toBool());
        EXPECT_TRUE(player.LNoPlayer->isVisibleTo(&f));
        EXPECT_FALSE(player.LNoPlayer->text().isEmpty());
        for (QPushButton* button : {player.BtnPlay, player.BtnPause, player.BtnStop})
            EXPECT_FALSE(button->isEnabled());
        player.Play();
        EXPECT_FALSE(player.IsPlaying());

        // The next ringtone does not look for the module again; OK still chooses it.
        ClickItem(f.LVRing, row(1));
        EXPECT_EQ(DataModuleSMS->OptionId, 53);
        ASSERT_TRUE(WaitFor([&] { return opened.size() == 2; }));
        EXPECT_FALSE(opened.last().first().toBool());
        EXPECT_EQ(asked, 1);
        f.BtnOK->click();
    });
    TFormRing form;
    form.SetCategory(5);
    EXPECT_EQ(form.Run(), QDialog::Accepted);
    EXPECT_EQ(DataModuleSMS->OptionId, 53);
}

} // namespace
