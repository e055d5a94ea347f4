// The catalog dialogs over the cache and crafted answers: the two category lists, when the
// categories and the items of a category are fetched again, what each failure shows and
// keeps, and choosing a logo or a ringtone.
#include "media/catalog.h"
#include "media/catalogpictures.h"
#include "media/formlogo.h"
#include "media/formlogocategory.h"
#include "media/formring.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "tests/media/mediatest.h"

#include <QBitmap>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace riz;
using namespace riz::test;

namespace {

// Adds helpers on top of the media fixture: one runs a category dialog under a driver, and the
// others read back a list's texts, a category's cached date and the number of items cached for a
// category.
class Catalog : public MediaUnit
{
protected:
    // Runs a category dialog whose driver only looks at it; returns the dialog's result.
    int ShowCategories(TFormLogoCategory& form, std::function<void(TFormLogoCategory&)> look = {})
    {
        // The driver is queued before Run so that it handles the dialog once it shows. It calls
        // look first and then rejects, so Run returns QDialog::Rejected as the tests expect.
        DialogDriver::Push("TFormLogoCategory", [look](QDialog& d) {
            // With the default empty look, the driver only rejects.
            if (look)
                look(static_cast<TFormLogoCategory&>(d));
            d.reject();
        });
        return form.Run();
    }
    // Texts keeps the list order, so comparing with a QStringList checks the order as well as the
    // names.
    static QStringList Texts(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static double CategoryDate(int id)
    {
        TClientDataSet& t = DataModuleSMS->CDSLogoCategory;
        // Locate moves the cursor to the row. This is an EXPECT, not an ASSERT, so a missing id
        // records a failure and the field is still read from whatever row is current.
        EXPECT_TRUE(t.Locate("ID", TValue(std::int32_t(id))));
        return t.FieldByName("LAST_UPDATED").AsDateTime();
    }
    static int CachedItems(int category)
    {
        // SetCategoryFilter narrows CDSLogos so that RecordCount counts only that category's rows.
        // The filter stays set after the helper returns.
        DataModuleSMS->SetCategoryFilter(category);
        return DataModuleSMS->CDSLogos.RecordCount();
    }
};

// Five logo and two ringtone categories are cached. In cache order the logo rows go to the left
// and right lists in turn: ids 1, 4 and 7 go left, and 3 and 6 go right.
TEST_F(Catalog, CategoriesAlternateBetweenTwoListsOfTheirMode)
{
    // Both dates are a day old, well inside a week, so neither dialog fetches (checked at the
    // end).
    AppParam->dtLogoCategoriesLastUpdated = kNow - 1;
    AppParam->dtSoundCategoriesLastUpdated = kNow - 1;
    PutCategory({1, "NOL_NGG", "Liebe", IconBitmap(qRgb(200, 0, 0))});
    PutCategory({2, "RING", "Kinderlieder", IconBitmap(qRgb(0, 150, 0))});
    PutCategory({3, "NOL_NGG", "Natur", ""});
    // The list shows this single 0xDF byte as "Spaß", so names from the cache are converted before
    // they are listed.
    PutCategory({4, "NOL_NGG", "Spa\xDF", IconBitmap(qRgb(0, 0, 200))});
    PutCategory({5, "RING", "Klassik", ""});
    PutCategory({6, "NOL_NGG", "Tiere", ""});
    PutCategory({7, "NOL_NGG", "Sport", ""});

    // CategoryColumns gives the same split and heights without a dialog: 3 rows on the left give
    // 95 and 2 on the right give 145.
    const TCatalog::TColumns logos = TCatalog(TCatalogMode::Logo).CategoryColumns();
    ASSERT_EQ(logos.Left.size(), 3u);
    ASSERT_EQ(logos.Right.size(), 2u);
    EXPECT_EQ(logos.LeftHeight, 95);
    EXPECT_EQ(logos.RightHeight, 145);

    // OwnLogo is set beforehand so the check after the run shows that cancelling does not clear
    // it.
    DataModuleSMS->OwnLogo = true;
    TFormLogoCategory logoForm(TCatalogMode::Logo);
    EXPECT_EQ(
        ShowCategories(logoForm,
                       [](TFormLogoCategory& f) {
                           EXPECT_EQ(f.LItem->text(), QStringLiteral("Logos"));
                           EXPECT_EQ(Texts(f.LVCategory1), QStringList({"Liebe", "Spaß", "Sport"}));
                           EXPECT_EQ(Texts(f.LVCategory2), QStringList({"Natur", "Tiere"}));
                           EXPECT_EQ(f.LVCategory1->height(), 95);
                           EXPECT_EQ(f.LVCategory2->height(), 145);
                           // Each entry carries its category id in Qt::UserRole.
                           EXPECT_EQ(f.LVCategory1->item(0)->data(Qt::UserRole).toInt(), 1);
                           EXPECT_FALSE(f.LVCategory1->item(0)->icon().isNull());
                           // A category with an empty picture gets no icon.
                           EXPECT_TRUE(f.LVCategory2->item(0)->icon().isNull());
                       }),
        QDialog::Rejected);
    // Opening and cancelling the catalog leaves an own logo the one to send.
    EXPECT_TRUE(DataModuleSMS->OwnLogo);

    // Ringtone mode lists only RING rows. With one row on each side the heights are 33 and 83.
    TFormLogoCategory ringForm(TCatalogMode::Ringtone);
    ShowCategories(ringForm, [](TFormLogoCategory& f) {
        EXPECT_EQ(f.LItem->text(), QStringLiteral("Klingeltöne"));
        EXPECT_EQ(Texts(f.LVCategory1), QStringList({"Kinderlieder"}));
        EXPECT_EQ(Texts(f.LVCategory2), QStringList({"Klassik"}));
        EXPECT_EQ(f.LVCategory1->height(), 33);
        EXPECT_EQ(f.LVCategory2->height(), 83);
    });
    EXPECT_EQ(RequestCount("LOAD_LOGO_CATEGORIES"), 0);
}

TEST_F(Catalog, CategoriesAreFetchedWhenMissingOrOlderThanAWeek)
{
    struct Case
    {
        TCatalogMode mode;
        bool cached;
        double age; // days since the mode's last fetch
        bool fetched;
    };
    // A missing cache fetches at any age (1 and 0 days). With a cache, 6.9 days does not fetch and
    // 7.1 does, for both modes.
    const Case cases[] = {
        {TCatalogMode::Logo, false, 1, true},      {TCatalogMode::Logo, true, 6.9, false},
        {TCatalogMode::Logo, true, 7.1, true},     {TCatalogMode::Ringtone, true, 6.9, false},
        {TCatalogMode::Ringtone, true, 7.1, true}, {TCatalogMode::Ringtone, false, 0, true},
    };
    // SetReply answers every request with the same two categories, unlike QueueReply, which the
    // other tests use for answers taken in turn.
    server->SetReply(
        Reply(CategoriesAnswer({{10, "NOL_NGG", "Neu", ""}, {11, "RING", "T\xF6ne", ""}})));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mode == TCatalogMode::Logo ? "logo " : "ring ")
                                        << c.cached << " " << c.age);
        // The cache is emptied each round so that the row count starts from 0 or 1.
        DataModuleSMS->CDSLogoCategory.EmptyDataSet();
        if (c.cached)
            PutCategory({1, "NOL_NGG", "Alt", ""});
        const double last = kNow - c.age;
        AppParam->dtLogoCategoriesLastUpdated = last;
        // Both dates are set to the same value so that the next checks can tell whether the other
        // mode's date stayed put.
        AppParam->dtSoundCategoriesLastUpdated = last;
        const int before = RequestCount("LOAD_LOGO_CATEGORIES");
        TFormLogoCategory form(c.mode);
        ShowCategories(form);
        EXPECT_EQ(RequestCount("LOAD_LOGO_CATEGORIES") - before, c.fetched ? 1 : 0);
        const double logoDate = AppParam->dtLogoCategoriesLastUpdated;
        const double soundDate = AppParam->dtSoundCategoriesLastUpdated;
        // Only the mode's own date moves, to now.
        EXPECT_EQ(c.mode == TCatalogMode::Logo ? logoDate : soundDate, c.fetched ? kNow : last);
        EXPECT_EQ(c.mode == TCatalogMode::Logo ? soundDate : logoDate, last);
        // A fetch replaces the cache rather than adding to it: one cached row plus two fetched
        // rows leaves 2, not 3.
        EXPECT_EQ(DataModuleSMS->CDSLogoCategory.RecordCount(), c.fetched ? 2 : 1);
    }
    // The date reached the INI file.
    TAppParam reread(client->ProgramDir());
    EXPECT_NEAR(reread.dtSoundCategoriesLastUpdated, kNow, 1.0 / 86400);
}

TEST_F(Catalog, FailedCategoryFetchesReportAndKeepTheCache)
{
    struct Case
    {
        TCatalogMode mode;
        int rslt; // -1: the user cancels the run
        int textId;
    };
    // Result 11 shows the same text in both modes, 101 shows a different text per mode, and a
    // cancelled run (-1) shows no error at all.
    const Case cases[] = {
        {TCatalogMode::Logo, 11, 10609},  {TCatalogMode::Ringtone, 11, 10609},
        {TCatalogMode::Logo, 101, 11602}, {TCatalogMode::Ringtone, 101, 11601},
        {TCatalogMode::Logo, 1, 10901},   {TCatalogMode::Logo, -1, 0},
    };
    PutCategory({1, "NOL_NGG", "Liebe", ""});
    PutCategory({2, "RING", "Klassik", ""});
    // Ten days is past the week, so every round tries to fetch.
    const double old = kNow - 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rslt);
        ModalHook::ClearHistory();
        AppParam->dtLogoCategoriesLastUpdated = old;
        AppParam->dtSoundCategoriesLastUpdated = old;
        // No error answer is pushed for a cancel, because none is expected. CancelNextTask itself
        // answers the question with yes.
        if (c.rslt < 0) {
            CancelNextTask();
        } else {
            server->SetReply(Reply(AnswerText(c.rslt)));
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        }
        TFormLogoCategory form(c.mode);
        ShowCategories(form, [](TFormLogoCategory& f) {
            // Even after a failure the cached category is listed. Each mode has exactly one cached
            // row, so the count is 1 in both modes.
            EXPECT_EQ(f.LVCategory1->count(), 1); // the cached category is listed
        });
        EXPECT_EQ(Shown("error"), c.textId ? std::vector<std::string>{LoadStr(c.textId)}
                                           : std::vector<std::string>{});
        // After a failed fetch, neither date nor any cached row changes.
        EXPECT_EQ(AppParam->dtLogoCategoriesLastUpdated, old);
        EXPECT_EQ(AppParam->dtSoundCategoriesLastUpdated, old);
        EXPECT_EQ(DataModuleSMS->CDSLogoCategory.RecordCount(), 2);
    }
}

TEST_F(Catalog, ItemsComeFromTheCacheForThreeDays)
{
    struct Case
    {
        bool cached;
        double lastUpdated;
        bool fetched;
    };
    // Cached items 2 and 2.99 days old are used as they are. At 4 days, with no date at all (0),
    // or with no cached item, the items are fetched.
    const Case cases[] = {
        {true, kNow - 2, false}, {true, kNow - 2.99, false}, {true, kNow - 4, true},
        {true, 0, true},         {false, kNow - 0.1, true},
    };
    server->SetReply(Reply(
        ItemsAnswer({{21, "NOL", "Sonne", LogoBitmap(20)}, {22, "NOL", "Mond", LogoBitmap(40)}})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastUpdated);
        DataModuleSMS->CDSLogoCategory.EmptyDataSet();
        DataModuleSMS->CDSLogos.EmptyDataSet();
        // A lastUpdated of 0 makes PutCategory leave LAST_UPDATED unset.
        PutCategory({2, "NOL_NGG", "Natur", ""}, c.lastUpdated);
        // Category 3 is fresh and holds one item, so the test can check that fetching category 2
        // leaves it alone.
        PutCategory({3, "NOL_NGG", "Spa\xDF", ""}, kNow);
        PutItem(3, {31, "NOL", "Smiley", LogoBitmap(10)});
        if (c.cached)
            PutItem(2, {20, "NOL", "Wolke", LogoBitmap(30)});
        const int before = RequestCount("LOAD_LOGOS");
        TFormLogo form;
        form.SetCategory(2);
        DialogDriver::Push("TFormLogo", [&](QDialog& d) {
            auto& f = static_cast<TFormLogo&>(d);
            EXPECT_EQ(f.LCategory->text(), QStringLiteral("Natur"));
            // The fetched answer holds two items, which replace the one cached item.
            EXPECT_EQ(f.LVLogo->count(), c.fetched ? 2 : 1);
            d.reject();
        });
        EXPECT_EQ(form.Run(), QDialog::Rejected);
        EXPECT_EQ(RequestCount("LOAD_LOGOS") - before, c.fetched ? 1 : 0);
        // A fetch moves only this category's date to now.
        EXPECT_EQ(CategoryDate(2), c.fetched ? kNow : c.lastUpdated);
        EXPECT_EQ(CachedItems(3), 1); // other categories keep their items
    }
    // The last round fetched, so its request names category 2.
    EXPECT_EQ(LastRequest().GetParam("category").AsInt(), 2);
    // The fetched items and the category's date are in the files.
    client->Reopen();
    EXPECT_EQ(CachedItems(2), 2);
    EXPECT_NEAR(CategoryDate(2), kNow, 1e-9);
}

TEST_F(Catalog, FailedItemFetchClosesTheItemDialogRightAway)
{
    struct Case
    {
        bool ringtones;
        int rslt;
        int textId;
    };
    // Both categories are five days old, past the three days, so each run tries to fetch.
    const Case cases[] = {
        {false, 11, 10609}, {true, 11, 10609}, {false, 101, 11602}, {true, 101, 11601}};
    PutCategory({2, "NOL_NGG", "Natur", ""}, kNow - 5);
    PutItem(2, {20, "NOL", "Wolke", LogoBitmap(30)});
    PutCategory({5, "RING", "Klassik", ""}, kNow - 5);
    PutItem(5, {50, "RING", "Elise", "x::e"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textId);
        ModalHook::ClearHistory();
        server->SetReply(Reply(AnswerText(c.rslt)));
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
        // Both item dialogs share the TFormCatalogItems base, so one pointer runs either of them.
        std::unique_ptr<TFormCatalogItems> form;
        if (c.ringtones)
            form = std::make_unique<TFormRing>();
        else
            form = std::make_unique<TFormLogo>();
        form->SetCategory(c.ringtones ? 5 : 2);
        bool shown = false;
        // Nobody answers the dialog: it closes itself.
        DialogDriver::Push(c.ringtones ? "TFormRing" : "TFormLogo",
                           [&](QDialog&) { shown = true; });
        EXPECT_EQ(form->Run(), QDialog::Rejected);
        EXPECT_TRUE(shown);
        EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(c.textId)});
        // The failure keeps the cached item and the five-day-old date.
        EXPECT_EQ(CachedItems(c.ringtones ? 5 : 2), 1);
        EXPECT_EQ(CategoryDate(c.ringtones ? 5 : 2), kNow - 5);
    }

    // A run without a result lists the cache and leaves the dialog open.
    CancelNextTask();
    TFormLogo form;
    form.SetCategory(2);
    DialogDriver::Push("TFormLogo", [](QDialog& d) {
        EXPECT_EQ(static_cast<TFormLogo&>(d).LVLogo->count(), 1);
        // With the dialog as context, the timer checks 100 ms later that the dialog is still open,
        // then closes it.
        QTimer::singleShot(100, &d, [&d] {
            EXPECT_TRUE(d.isVisible());
            d.reject();
        });
    });
    EXPECT_EQ(form.Run(), QDialog::Rejected);
    EXPECT_EQ(CategoryDate(2), kNow - 5);
}

TEST_F(Catalog, ChoosingALogoClosesBothDialogsAndRefreshingCategoriesDropsTheirItems)
{
    AppParam->dtLogoCategoriesLastUpdated = kNow - 1;
    PutCategory({1, "NOL_NGG", "Liebe", ""}, kNow);
    PutCategory({2, "NOL_NGG", "Natur", ""}, kNow);
    PutItem(1, {11, "NOL", "Herz", LogoBitmap(10)});
    PutItem(2, {21, "NOL", "Sonne", LogoBitmap(20)});
    // OptionId starts at 0 so that the value 12 afterwards can only come from the choice.
    DataModuleSMS->OptionId = 0;

    // "Aktualisieren" fetches the categories again, whatever their age; every cached item
    // goes with its category, so opening one fetches its items.
    server->QueueReply(Reply(CategoriesAnswer({{1, "NOL_NGG", "Liebe", ""},
                                               {2, "NOL_NGG", "Natur", ""},
                                               {3, "NOL_NGG", "Spa\xDF", ""}})));
    // Queued replies are used in order: the refresh takes the categories and opening Liebe takes
    // the items.
    server->QueueReply(Reply(
        ItemsAnswer({{12, "NOL", "Zwei Herzen", LogoBitmap(40)}, {13, "NOL", "Herzchen", ""}})));
    DialogDriver::Push("TFormLogo", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormLogo&>(d);
        ASSERT_EQ(f.LVLogo->count(), 2);
        // Logos show as their own pictures: black shows, white is transparent.
        const QPixmap logo = f.LVLogo->item(0)->icon().pixmap(72, 14);
        ASSERT_FALSE(logo.isNull());
        const QImage image = logo.toImage();
        EXPECT_EQ(image.pixelColor(5, 6).alpha(), 255) << "the bar shows";
        EXPECT_EQ(image.pixelColor(60, 1).alpha(), 0) << "the white is transparent";
        // "Herzchen" has no picture, so it has no icon.
        EXPECT_TRUE(f.LVLogo->item(1)->icon().isNull());
        // A single click chooses the logo, and the test expects both dialogs to close with
        // Accepted.
        ClickItem(f.LVLogo, f.LVLogo->model()->index(0, 0));
    });
    DialogDriver::Push("TFormLogoCategory", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormLogoCategory&>(d);
        // The refresh fetches three categories. Liebe and Spaß go to the left list and Natur to
        // the right.
        f.BtnRefresh->click();
        EXPECT_EQ(Texts(f.LVCategory1), QStringList({"Liebe", "Spaß"}));
        EXPECT_EQ(Texts(f.LVCategory2), QStringList({"Natur"}));
        // Opening Liebe fetches its items, because the refresh dropped the cached "Herz".
        ClickItem(f.LVCategory1, f.LVCategory1->model()->index(0, 0));
    });
    TFormLogoCategory form(TCatalogMode::Logo);
    EXPECT_EQ(form.Run(), QDialog::Accepted);
    EXPECT_EQ(RequestCount("LOAD_LOGO_CATEGORIES"), 1);
    EXPECT_EQ(RequestCount("LOAD_LOGOS"), 1);
    EXPECT_EQ(DataModuleSMS->OptionId, 12);
    EXPECT_EQ(DataModuleSMS->OptionName, "Zwei Herzen");
    EXPECT_FALSE(DataModuleSMS->OwnLogo);
    // The refresh also dropped category 2's cached item, although category 2 was never opened.
    EXPECT_EQ(CachedItems(2), 0);
    // The refresh moved the logo date to now.
    EXPECT_EQ(AppParam->dtLogoCategoriesLastUpdated, kNow);
}

TEST_F(Catalog, CategoriesAndLogosCanBeChosenWithTheKeyboard)
{
    AppParam->dtLogoCategoriesLastUpdated = kNow;
    PutCategory({1, "NOL_NGG", "Liebe", ""}, kNow);
    PutCategory({2, "NOL_NGG", "Natur", ""}, kNow);
    PutItem(2, {21, "NOL", "Sonne", LogoBitmap(20)});
    PutItem(2, {22, "NOL", "Wolke", LogoBitmap(30)});
    DialogDriver::Push("TFormLogoCategory", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormLogoCategory&>(d);
        f.LVCategory2->setFocus();
        // Return on the current row of the right list opens Natur.
        f.LVCategory2->setCurrentRow(0);
        QTest::keyClick(f.LVCategory2, Qt::Key_Return);
    });
    DialogDriver::Push("TFormLogo", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormLogo&>(d);
        EXPECT_EQ(f.LCategory->text(), QStringLiteral("Natur"));
        f.LVLogo->setFocus();
        f.LVLogo->setCurrentRow(1);
        // Space on the second row chooses Wolke, id 22.
        QTest::keyClick(f.LVLogo, Qt::Key_Space);
    });
    TFormLogoCategory form(TCatalogMode::Logo);
    EXPECT_EQ(form.Run(), QDialog::Accepted);
    EXPECT_EQ(DataModuleSMS->OptionId, 22);
    // Natur's date is now, so its items come from the cache without a request.
    EXPECT_EQ(RequestCount("LOAD_LOGOS"), 0);
}

TEST_F(Catalog, RingtoneOkNeedsASelectedRow)
{
    PutCategory({5, "RING", "Klassik", ""}, kNow);
    PutItem(5, {51, "RING", "Ode an die Freude", "Ode:d=4,o=5,b=125:e,e,f,g"});
    PutItem(5, {52, "RING", "F\xFCr Elise", "Elise:d=8,o=5,b=125:e6,d#6,e6"});
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    DialogDriver::Push("TFormRing", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormRing&>(d);
        ASSERT_EQ(f.LVRing->topLevelItemCount(), 2);
        // Only the first column shows, 250 pixels wide.
        EXPECT_TRUE(f.LVRing->isColumnHidden(1));
        EXPECT_EQ(f.LVRing->columnWidth(0), 250);
        // OK with no row selected shows error 11612 and leaves the dialog open.
        f.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        // Once row 1 is selected, OK accepts with that ringtone's id and name.
        f.LVRing->setCurrentItem(f.LVRing->topLevelItem(1));
        f.BtnOK->click();
    });
    TFormRing form;
    form.SetCategory(5);
    EXPECT_EQ(form.Run(), QDialog::Accepted);
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(11612)});
    EXPECT_EQ(DataModuleSMS->OptionId, 52);
    // The stored name is compared after FromQString, the same conversion the dialog's text goes
    // through.
    EXPECT_EQ(DataModuleSMS->OptionName, FromQString(QStringLiteral("Für Elise")));
}

TEST_F(Catalog, PicturesPassingTheSameFileStayApart)
{
    // The two icons have the same size and format and differ only in colour. Loaded one after the
    // other, each must keep its own colour, so the second load never shows the first picture's
    // pixels.
    const QImage red = LoadCatalogPicture(IconBitmap(qRgb(200, 0, 0))).toImage();
    const QImage blue = LoadCatalogPicture(IconBitmap(qRgb(0, 0, 200))).toImage();
    EXPECT_EQ(red.pixelColor(15, 15), QColor(200, 0, 0));
    EXPECT_EQ(blue.pixelColor(15, 15), QColor(0, 0, 200));
}

} // namespace
