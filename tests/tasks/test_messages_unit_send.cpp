// The send task against crafted answers: what the request carries for each kind of message, how
// the per-receiver results, the balance, the free count and the sponsor banners are stored, and
// that an answer that cannot be stored leaves every table as it was.
#include "data/appparam.h"
#include "data/datamodulesms.h"
#include "tests/tasks/messagestest.h"

#include <algorithm>
#include <cmath>

using namespace riz;
using namespace riz::test;

namespace {

// Each receiver starts with response code -1 and no queue ids; the tests read that pair as
// "nothing stored yet", so a receiver the answer leaves out must still show {id, -1, ""}
// afterwards. The row is only appended to the data set, not written to a file.
void AddReceiver(int id, const std::string& number)
{
    TClientDataSet& r = DataModuleSMS->CDSSMSReceiver;
    r.Append();
    r.FieldByName("RECEIVER_ID").SetAsInteger(id);
    r.FieldByName("RECEIVER_NAME").SetAsString("Empfänger " + std::to_string(id));
    r.FieldByName("RECEIVER_NUMBER").SetAsString(number);
    r.FieldByName("RESPONSE_CODE").SetAsInteger(-1);
    r.Post();
}

// Holds the three values the send task writes back per receiver; the defaulted == lets EXPECT_EQ
// compare whole vectors of rows at once.
struct ReceiverState
{
    int id;
    int code;
    std::string queueIds;
    bool operator==(const ReceiverState&) const = default;
};

// Walks the data set from First to Eof, so the result follows the data set's own row order and
// moves its cursor to the end.
std::vector<ReceiverState> Receivers()
{
    std::vector<ReceiverState> out;
    TClientDataSet& r = DataModuleSMS->CDSSMSReceiver;
    for (r.First(); !r.Eof(); r.Next())
        out.push_back({r.FieldByName("RECEIVER_ID").AsInteger(),
                       r.FieldByName("RESPONSE_CODE").AsInteger(),
                       r.FieldByName("QUEUE_IDS").AsString()});
    return out;
}

// LAST_CALL is the date the fourteen-day rule is measured against: the sponsored-send test puts
// banners at 1, 13 and 15 days before kNow to fall on either side of it.
void AddBanner(int id, double lastCall)
{
    TClientDataSet& b = DataModuleSMS->CDSBanner;
    b.Append();
    b.FieldByName("BANNER_ID").SetAsInteger(id);
    b.FieldByName("BANNER_NAME").SetAsString("Sponsor " + std::to_string(id));
    b.FieldByName("LAST_CALL").SetAsDateTime(lastCall);
    b.Post();
}

std::vector<int> BannerIds()
{
    std::vector<int> ids;
    TClientDataSet& b = DataModuleSMS->CDSBanner;
    for (b.First(); !b.Eof(); b.Next())
        ids.push_back(b.FieldByName("BANNER_ID").AsInteger());
    return ids;
}

// Reads whichever customer row is current, so it reports the profile that is logged in at the time
// of the call.
int Credits()
{
    return DataModuleCust->CDSCustomer.FieldByName("CREDITS").AsInteger();
}

// The commit writes the balance to the customer file, so the checks after client->Reopen() compare
// against 500 and not against whatever the file held before.
void SetCredits(int credits)
{
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Edit();
    c.FieldByName("CREDITS").SetAsInteger(credits);
    c.Post();
    DataModuleCust->CommitCustomerTables();
}

// A code 0 answer whose queue-id table names only receivers 1 and 3; a receiver 2 set up by a test
// gets no ids from it, which the refused-receiver case relies on. Extra parameters in more are
// appended after the three fixed ones.
std::string SuccessAnswer(int credits, int haveFree, std::vector<TCSParam> more = {})
{
    std::vector<TCSParam> p;
    p.push_back(TCSParam::Int("have_free", haveFree));
    p.push_back(TCSParam::Int("remaining_credits", credits));
    p.push_back(
        TCSParam::Table("sms_queue_ids", CellTable({"receiver_id", "queue_ids"},
                                                   {{I(1), T("101,")}, {I(3), T("103,104,")}})));
    for (TCSParam& m : more)
        p.push_back(std::move(m));
    return AnswerText(0, std::move(p));
}

TCSParam ErrorCodes(std::vector<std::vector<TCSParam>> rows)
{
    return TCSParam::Table("error_codes",
                           CellTable({"receiver_id", "error_code"}, std::move(rows)));
}

using SendUnit = MessagesUnit;

} // namespace

// The free count the service gave with the last send is known again after a restart (the
// free label shows it), for the profile it belongs to and on the day it belongs to.
TEST_F(SendUnit, TheFreeCountIsKnownAgainAfterARestart)
{
    // The balance is committed first so that the reopened files start from a known 500.
    SetCredits(500);
    AddReceiver(1, "+491721111111");
    AddReceiver(3, "+491733333333");
    DataModuleSMS->SmsText = "Hallo";
    DataModuleSMS->SmsSender = "Anna";
    ASSERT_EQ(Run(50441, SuccessAnswer(455, 4)), 0);
    ASSERT_EQ(DataModuleSMS->FreeSmsLeft, 4);

    // The next start: the parameters and the tables read from the folder, the profile logged in.
    delete AppParam;
    AppParam = new TAppParam(client->ProgramDir());
    client->Reopen();
    EXPECT_EQ(DataModuleSMS->FreeSmsLeft, 4);
    // FreeSmsDay is the whole-day part of the date-time, e.g. kNow = 45000.6 gives day 45000, so
    // the count is tied to the calendar day of the send.
    EXPECT_EQ(DataModuleSMS->FreeSmsDay, static_cast<int>(std::floor(kNow)));

    // Another profile has a count of its own, unknown here.
    client->AddProfile("ben@example.de", "geheim", kCustomerId + 1);
    EXPECT_EQ(DataModuleSMS->FreeSmsLeft, -1);
    DataModuleCust->LoginCustomer("kunde@example.de");
    EXPECT_EQ(DataModuleSMS->FreeSmsLeft, 4);
}

TEST_F(SendUnit, ThreeReceiversWithTheSecondRefused)
{
    SetCredits(500);
    AddReceiver(1, "+491721111111");
    AddReceiver(2, "+49301234567");
    AddReceiver(3, "+491733333333");
    DataModuleSMS->SmsText = "Treffen um acht <Bahnhof>";
    DataModuleSMS->SmsSender = "Anna";

    ASSERT_EQ(Run(50441, SuccessAnswer(455, 4,
                                       [] {
                                           std::vector<TCSParam> v;
                                           v.push_back(ErrorCodes({{I(2), I(82)}}));
                                           v.push_back(TCSParam::Text("latest_version", "0.97.09"));
                                           return v;
                                       }())),
              0);

    // Only the refused receiver 2 gets its error code 82 and keeps empty ids; receivers 1 and 3
    // keep code -1 and take the ids from the answer.
    const std::vector<ReceiverState> expected = {{1, -1, "101,"}, {2, 82, ""}, {3, -1, "103,104,"}};
    EXPECT_EQ(Receivers(), expected);
    EXPECT_EQ(Credits(), 455);
    EXPECT_EQ(DataModuleSMS->FreeSmsLeft, 4);
    EXPECT_EQ(DataModuleSMS->FreeSmsDay, static_cast<int>(std::floor(kNow)));
    EXPECT_EQ(AppParam->sLatestVersion, "0.97.09");

    // The request: header, login, then the parameters in their order.
    const TCSDataString req = LastRequest();
    EXPECT_EQ(req.Name, "SEND_SMS");
    EXPECT_EQ(req.Ver, "1.01");
    EXPECT_EQ(ParamNames(req),
              (std::vector<std::string>{"email_address", "password", "sms_text", "sms_sender",
                                        "receivers", "dont_split", "free", "my_version"}));
    // The angle brackets come back unchanged, so whatever escaping the request uses is undone when
    // it is read.
    EXPECT_EQ(req.GetParam("sms_text").AsString(), "Treffen um acht <Bahnhof>");
    const std::vector<std::vector<std::string>> receivers = {
        {"1", "+491721111111"}, {"2", "+49301234567"}, {"3", "+491733333333"}};
    EXPECT_EQ(Rows(req.GetParam("receivers").AsTable()), receivers);

    // The balance reached the customer file.
    client->Reopen();
    EXPECT_EQ(Credits(), 455);
}

struct RequestCase
{
    const char* name;
    std::string option;
    bool ownLogo;
    bool sendNow;
    std::vector<std::string> params; // between "receivers" and "my_version"
};

class SendRequestKinds : public MessagesUnit, public ::testing::WithParamInterface<RequestCase>
{
};

// Every kind sets the same option id, logo type, logo bytes and date; which of them reach the
// request is decided only by the kind, and the names list checks that.
TEST_P(SendRequestKinds, CarryTheParametersOfTheirKind)
{
    const RequestCase& c = GetParam();
    AddReceiver(1, "+491721111111");
    TDataModuleSMS& sms = *DataModuleSMS;
    sms.SmsText = "x";
    sms.SendOption = c.option;
    sms.OptionId = 4711;
    sms.OptionType = "NGG";
    sms.OwnLogo = c.ownLogo;
    // The length is given explicitly because the bytes hold a zero byte, which would otherwise end
    // the string; the brackets, backslash and high byte check that the stream parameter carries
    // raw bytes untouched.
    const std::string bitmap("BM\0\x01<>\\\xff", 8);
    sms.OwnLogoData = bitmap;
    sms.SendNow = c.sendNow;
    // 2.25 days is two days and six hours after kNow; the 1e-5 tolerance is under one second.
    sms.SendDate = kNow + 2.25;
    ASSERT_EQ(Run(50441, SuccessAnswer(0, 5)), 0);

    const TCSDataString req = LastRequest();
    std::vector<std::string> expected = {"email_address", "password", "sms_text", "sms_sender",
                                         "receivers"};
    expected.insert(expected.end(), c.params.begin(), c.params.end());
    expected.push_back("my_version");
    EXPECT_EQ(ParamNames(req), expected);
    // These checks run only for parameters present, since ParamNames has already fixed which names
    // must appear.
    if (req.HasParam("option_id")) {
        EXPECT_EQ(req.GetParam("option_id").AsInt(), 4711);
    }
    if (req.HasParam("logo_type")) {
        EXPECT_EQ(req.GetParam("logo_type").AsString(), "NGG");
    }
    if (req.HasParam("own_logo_data")) {
        EXPECT_EQ(req.GetParam("own_logo_data").AsStream(), bitmap);
    }
    if (req.HasParam("send_date")) {
        EXPECT_NEAR(req.GetParam("send_date").AsDateTime(), kNow + 2.25, 1e-5);
    }
    if (req.HasParam("send_option")) {
        EXPECT_EQ(req.GetParam("send_option").AsString(), c.option);
    }
}

// Only Later (SendNow false) adds send_date, ahead of dont_split; a ringtone sends option_id even
// with the own-logo flag set, while an own logo sends own_logo_data in place of option_id.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SendRequestKinds,
    ::testing::Values(
        RequestCase{"Text", "sms", false, true, {"dont_split", "free"}},
        RequestCase{"CatalogText", "text", false, true, {"dont_split", "free"}},
        RequestCase{"Later", "sms", false, false, {"send_date", "dont_split", "free"}},
        RequestCase{
            "Ringtone", "sound", false, true, {"dont_split", "free", "send_option", "option_id"}},
        RequestCase{"RingtoneOwnFlagIgnored",
                    "sound",
                    true,
                    true,
                    {"dont_split", "free", "send_option", "option_id"}},
        RequestCase{"CatalogLogo",
                    "logo",
                    false,
                    true,
                    {"dont_split", "free", "send_option", "option_id", "logo_type"}},
        RequestCase{"OwnLogo",
                    "logo",
                    true,
                    true,
                    {"dont_split", "free", "send_option", "logo_type", "own_logo_data"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Banners 3 and 17 lie within fourteen days of kNow and banner 5 lies beyond, so the request lists
// <3><17>, and after the write the file holds 3, 17 and the new 21 but no 5.
TEST_F(SendUnit, SponsoredSendListsBannersShownWithinFourteenDaysAndStoresNewOnes)
{
    AddBanner(3, kNow - 13);
    AddBanner(5, kNow - 15);
    AddBanner(17, kNow - 1);
    DataModuleSMS->CommitBanners();
    AddReceiver(1, "+491721111111");
    DataModuleSMS->FreeSms = true;
    // The explicit length keeps the zero bytes inside the ten-byte picture, and the stored BANNER
    // field must return all ten.
    const std::string picture("BM\0\0<pic>\\", 10);

    std::vector<TCSParam> more;
    more.push_back(TCSParam::Int("banner_to_show", 21));
    more.push_back(TCSParam::Table(
        "banners",
        CellTable(
            {"banner_id", "banner_name", "banner", "file_type", "link", "wait_time"},
            {{I(21), T("Eis & Co"), B(picture), T("bmp"), T("http://eis.example/"), I(3000)}})));
    ASSERT_EQ(Run(50441, SuccessAnswer(0, 2, std::move(more))), 0);

    const TCSDataString req = LastRequest();
    EXPECT_EQ(req.GetParam("free").AsInt(), 1);
    EXPECT_EQ(req.GetParam("banners").AsString(), "<3><17>");
    EXPECT_EQ(DataModuleSMS->BannerToShow, 21);
    EXPECT_EQ(DataModuleSMS->FreeSmsLeft, 2);

    // Written: the old banner is gone from the file, the new one is there with its picture.
    client->Reopen();
    EXPECT_EQ(BannerIds(), (std::vector<int>{3, 17, 21}));
    TClientDataSet& b = DataModuleSMS->CDSBanner;
    ASSERT_TRUE(b.Locate("BANNER_ID", TValue(std::int32_t{21})));
    EXPECT_EQ(b.FieldByName("BANNER").AsString(), picture);
    EXPECT_EQ(b.FieldByName("BANNER_NAME").AsString(), "Eis & Co");
    EXPECT_EQ(b.FieldByName("LINK").AsString(), "http://eis.example/");
    EXPECT_EQ(b.FieldByName("WAIT_TIME").AsInteger(), 3000);
    EXPECT_DOUBLE_EQ(b.FieldByName("LAST_CALL").AsDateTime(), kNow);
}

// Without FreeSms the request has no banner list, banner_to_show and the banner table in the
// answer are not stored, and old banner 5 is not dropped even though it is older than fourteen
// days.
TEST_F(SendUnit, PaidSendSendsNoBannerListAndIgnoresBannerData)
{
    AddBanner(5, kNow - 15);
    AddReceiver(1, "+491721111111");
    DataModuleSMS->BannerToShow = -1;
    std::vector<TCSParam> more;
    more.push_back(TCSParam::Int("banner_to_show", 21));
    more.push_back(TCSParam::Table(
        "banners",
        CellTable({"banner_id", "banner_name", "banner", "file_type", "link", "wait_time"},
                  {{I(21), T("Eis"), B("BM"), T("bmp"), T(""), I(3000)}})));
    ASSERT_EQ(Run(50441, SuccessAnswer(0, 5, std::move(more))), 0);
    EXPECT_FALSE(LastRequest().HasParam("banners"));
    EXPECT_EQ(DataModuleSMS->BannerToShow, -1);
    EXPECT_EQ(BannerIds(), (std::vector<int>{5}));
}

// Answer code 87 is returned as the result; of all its parameters only have_free is taken: credits
// stay 300 despite remaining_credits 1, the banner, the receivers' ids and the version are
// unchanged.
TEST_F(SendUnit, FreeLimitReachedUpdatesOnlyTheFreeCount)
{
    SetCredits(300);
    AddReceiver(1, "+491721111111");
    DataModuleSMS->FreeSms = true;
    DataModuleSMS->BannerToShow = 9;
    std::vector<TCSParam> p;
    p.push_back(TCSParam::Int("have_free", 0));
    p.push_back(TCSParam::Int("remaining_credits", 1));
    p.push_back(TCSParam::Int("banner_to_show", 21));
    p.push_back(TCSParam::Table("sms_queue_ids",
                                CellTable({"receiver_id", "queue_ids"}, {{I(1), T("5,")}})));
    p.push_back(TCSParam::Text("latest_version", "9.9"));
    ASSERT_EQ(Run(50441, AnswerText(87, std::move(p))), 87);
    EXPECT_EQ(DataModuleSMS->FreeSmsLeft, 0);
    EXPECT_EQ(DataModuleSMS->FreeSmsDay, static_cast<int>(std::floor(kNow)));
    EXPECT_EQ(Credits(), 300);
    EXPECT_EQ(DataModuleSMS->BannerToShow, 9);
    EXPECT_EQ(Receivers(), (std::vector<ReceiverState>{{1, -1, ""}}));
    EXPECT_NE(AppParam->sLatestVersion, "9.9");
}

// Receiver ids 9 and 8 match no row and are skipped without failing the load; row 1 still takes
// its ids and row 2 keeps its starting state.
TEST_F(SendUnit, UnknownReceiverIdInTheAnswerTouchesNoRow)
{
    AddReceiver(1, "+491721111111");
    AddReceiver(2, "+491722222222");
    std::vector<TCSParam> p;
    p.push_back(TCSParam::Int("have_free", 5));
    p.push_back(TCSParam::Int("remaining_credits", 10));
    p.push_back(TCSParam::Table("sms_queue_ids", CellTable({"receiver_id", "queue_ids"},
                                                           {{I(9), T("90,")}, {I(1), T("11,")}})));
    p.push_back(ErrorCodes({{I(8), I(83)}}));
    ASSERT_EQ(Run(50441, AnswerText(0, std::move(p))), 0);
    EXPECT_EQ(Receivers(), (std::vector<ReceiverState>{{1, -1, "11,"}, {2, -1, ""}}));
}

// An empty drop list and an empty column name mean the answer is complete in that respect.
struct BrokenAnswer
{
    const char* name;
    bool free;
    std::vector<std::string> drop; // parameters left out of a complete answer
    std::string dropBannerColumn;  // a column left out of the banner table
};

class SendBrokenAnswers : public MessagesUnit, public ::testing::WithParamInterface<BrokenAnswer>
{
};

// FreeSmsLeft is set to 5 while the answer says 1, so a 5 afterwards proves the free count was not
// written either; banner 3 is committed so it must still be there after the reopen.
TEST_P(SendBrokenAnswers, LeaveEveryTableAsItWas)
{
    const BrokenAnswer& c = GetParam();
    SetCredits(500);
    AddReceiver(1, "+491721111111");
    AddReceiver(2, "+49301234567");
    AddReceiver(3, "+491733333333");
    AddBanner(3, kNow - 1);
    DataModuleSMS->CommitBanners();
    DataModuleSMS->FreeSms = c.free;
    DataModuleSMS->FreeSmsLeft = 5;

    std::vector<std::string> bannerColumns = {"banner_id", "banner_name", "banner",
                                              "file_type", "link",        "wait_time"};
    std::vector<TCSParam> bannerRow = {I(21), T("Eis"), B("BM"), T("bmp"), T("l"), I(3000)};
    // The column is removed from the header and the row at the same index so the banner table
    // stays rectangular with one column fewer.
    for (std::size_t i = 0; i < bannerColumns.size(); ++i) {
        if (bannerColumns[i] == c.dropBannerColumn) {
            bannerColumns.erase(bannerColumns.begin() + static_cast<long>(i));
            bannerRow.erase(bannerRow.begin() + static_cast<long>(i));
            break;
        }
    }
    std::vector<TCSParam> all;
    all.push_back(TCSParam::Int("have_free", 1));
    all.push_back(TCSParam::Int("remaining_credits", 455));
    all.push_back(
        TCSParam::Table("sms_queue_ids", CellTable({"receiver_id", "queue_ids"},
                                                   {{I(1), T("101,")}, {I(3), T("103,")}})));
    all.push_back(ErrorCodes({{I(2), I(82)}}));
    all.push_back(TCSParam::Int("banner_to_show", 21));
    all.push_back(TCSParam::Table("banners", CellTable(bannerColumns, {bannerRow})));
    std::vector<TCSParam> kept;
    for (TCSParam& p : all)
        if (std::find(c.drop.begin(), c.drop.end(), p.Name) == c.drop.end())
            kept.push_back(std::move(p));

    // RunFailing returns the error text, which must not be empty for any of the broken answers.
    const std::string error = RunFailing(50441, AnswerText(0, std::move(kept)));
    EXPECT_FALSE(error.empty());

    const std::vector<ReceiverState> untouched = {{1, -1, ""}, {2, -1, ""}, {3, -1, ""}};
    EXPECT_EQ(Receivers(), untouched);
    EXPECT_EQ(Credits(), 500);
    EXPECT_EQ(BannerIds(), (std::vector<int>{3}));
    EXPECT_EQ(DataModuleSMS->FreeSmsLeft, 5);
    // After reopening, the files show the same values, so the failed load wrote nothing.
    client->Reopen();
    EXPECT_EQ(Credits(), 500);
    EXPECT_EQ(BannerIds(), (std::vector<int>{3}));
}

// The banner cases set free to true because, as the paid-send test shows, banner data is only read
// on a sponsored send.
INSTANTIATE_TEST_SUITE_P(
    Answers, SendBrokenAnswers,
    ::testing::Values(BrokenAnswer{"NoQueueIds", false, {"sms_queue_ids"}, ""},
                      BrokenAnswer{"NoCredits", false, {"remaining_credits"}, ""},
                      BrokenAnswer{"NoBannerToShow", true, {"banner_to_show"}, ""},
                      BrokenAnswer{"BannerWithoutLink", true, {}, "link"}),
    [](const auto& info) { return std::string(info.param.name); });
