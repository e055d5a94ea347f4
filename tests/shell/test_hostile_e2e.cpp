// The real program (main window, runner, task context, application error handler) against a
// hostile stand-in service: garbage, an answer of 150,000 parameters, an endless body, a
// server list pointing back at itself, an answer without "rslt", a table that does not read
// and an unknown task id. Each case ends with its message, the program goes on, its tables
// stay, and the window's event loop keeps running (the longest pause is measured and printed).
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "data/datamodulesms.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/widgets/msgbox.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "shell/webpage.h"
#include "tasks/communicationscreen.h"
#include "tasks/taskfactory.h"
#include "tests/support/guiapp.h"
#include "tests/support/standinserver.h"
#include "tests/support/testpaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

namespace riz {
namespace {

class NoBrowser final : public IWebView
{
public:
    explicit NoBrowser(QWidget* parent) : m_widget(new QWidget(parent)) {}
    QWidget* Widget() override { return m_widget; }
    void Navigate(const std::string&) override {}
    void Reload() override {}

private:
    QWidget* m_widget;
};

// The longest time between two ticks of a 10 ms timer: how long the event loop stood still.
class StallWatch final
{
public:
    StallWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 WorstMs() const { return std::max(m_worst, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Hostile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::GuiApp();
        ModalHook::Clear();
        ModalHook::ClearHistory();
        SetWebViewFactory([](QWidget* parent) { return std::make_unique<NoBrowser>(parent); });
        dir = test::TempDir("riz-hostile");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir + "/config"));
        server = std::make_unique<test::StandInServer>("127.0.0.1", 0);
        std::ofstream(dir + "/RIZAvivaze.ini")
            << "[user]\nbOneUserProfileFinished=1\nsDefaultUser=anna@example.de\n"
               "[servers]\nsServerList=127.0.0.1*;\n[internet]\niHttpPort="
            << server->Port() << "\n[web-servers]\nsWebsiteHome=http://127.0.0.1/\n"
            << "[other-data]\nsValidPaymentOptions=<free-50>\n"; // no fetch at the start

        // The program's objects in the order of its start, with a profile whose password is
        // remembered, so that the start logs in without a dialog.
        RegisterAllTasks();
        form = std::make_unique<TFormRIZAvivaze>(QStringList{"riz-avivaze"}, dir);
        form->StartupTimer().stop();
        CreateDataModules(*DataCollection);
        InstallProgramParts(*form);
        SetCommunicationScreen(new TCommunicationScreen(form.get()));
        OpenAllTables();
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(1);
        c.FieldByName("EMAIL_ADDRESS").SetAsString("anna@example.de");
        c.FieldByName("PASSWORD").SetAsString("geheim");
        c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
        c.Post();
        DataModuleCust->CommitCustomerTables();
        TClientDataSet& t = DataModuleSMS->CDSTextCategory;
        t.Append();
        t.FieldByName("ID").SetAsInteger(7);
        t.FieldByName("NAME").SetAsString("Liebe");
        t.Post();
        DataModuleSMS->CommitTextTables();
        form->StartupTimerTimer();
        ASSERT_FALSE(form->Terminating());
        ASSERT_EQ(DataModuleCust->LoggedInEmail, "anna@example.de");
    }
    void TearDown() override
    {
        // The order of the program's end.
        SetCommunicationScreen(nullptr);
        RemoveProgramParts();
        DestroyDataModules();
        form.reset();
        SetWebViewFactory({});
        TFormRIZAvivaze::SharedHooks() = {};
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
    }

    // Runs the task as a window does and reports the longest stall of the event loop.
    int Execute(int taskId, const char* name)
    {
        StallWatch watch;
        const int r = CommunicationScreen().Execute(taskId);
        std::cout << "[ stall    ] " << name << ": the event loop stood still for at most "
                  << watch.WorstMs() << " ms" << std::endl;
        RecordProperty(std::string("stall_ms_") + name, static_cast<int>(watch.WorstMs()));
        return r;
    }

    // Answers the error box, checks that the runner's dialog is still open after it, then
    // cancels as a user would (and confirms the cancel question).
    int ExecuteExpectingFault(int taskId, const char* name, bool& stayedOpen)
    {
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (const auto& r : ModalHook::History()) {
                if (r.kind != "error")
                    continue;
                poll.stop();
                QTimer::singleShot(200, [&] {
                    stayedOpen = CommunicationScreen().isVisible();
                    ModalHook::PushAnswer("question", TMsgBox::mrYes);
                    CommunicationScreen().BtnCancel->click();
                });
                return;
            }
        });
        poll.start();
        return Execute(taskId, name);
    }

    std::vector<ModalHook::Record> Shown() const { return ModalHook::History(); }

    std::string dir;
    std::unique_ptr<test::StandInServer> server;
    std::unique_ptr<TFormRIZAvivaze> form;
};

TEST_F(Hostile, ConnectionLevelAnswersEndWithTheirMessage)
{
    struct Case
    {
        const char* name;
        test::StandInServer::Reply reply;
        int expectedId; // the text of the connection problem dialog
    };
    test::StandInServer::Reply garbage;
    garbage.rawBody = "0001------------zz!<<garbage>>";
    test::StandInServer::Reply endless;
    endless.endless = true;
    test::StandInServer::Reply loop;
    loop.message = "<ZK>rslt=6\\pserver_list=127.0.0.1*;\\p</ZK>";
    // Garbage and the endless body walk on to the service notice, which this web site does not
    // have (HTTP 404): that is what the dialog reports. The circle of redirects says so.
    const Case cases[] = {
        {"garbage", garbage, 10904},
        {"endless-body", endless, 10904},
        {"self-redirect", loop, 10908},
    };
    for (const Case& c : cases) {
        ModalHook::ClearHistory();
        server->SetReply(c.reply);
        const size_t before = server->Requests().size();
        ModalHook::PushAnswer("TFormConnectionError", 2);
        EXPECT_EQ(Execute(50452, c.name), 2) << c.name;
        const auto shown = Shown();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].kind, "TFormConnectionError") << c.name;
        EXPECT_EQ(shown[0].text, LoadStr(c.expectedId)) << c.name;
        EXPECT_LE(server->Requests().size() - before, 2u) << c.name;
        EXPECT_FALSE(form->Terminating()) << c.name;
    }
}

TEST_F(Hostile, AnswerOf150000ParametersIsReadWhileTheWindowRuns)
{
    std::string message = "<ZK TYPE=\"ANSW\">rslt=0\\pcredits=250\\p";
    for (int i = 1; i <= 150000; ++i)
        message += "p" + std::to_string(i) + "=x\\p";
    message += "</ZK>";
    server->SetReply({200, message});
    ASSERT_EQ(Execute(50452, "150000-parameters"), 1);
    EXPECT_EQ(CommunicationScreen().ResultCode, 0);
    EXPECT_TRUE(Shown().empty());
    DataModuleCust->GoToLoggedInCustomer();
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("CREDITS").AsInteger(), 250);
}

TEST_F(Hostile, AnswerFaultsShowTheErrorKeepTheDialogAndEndNothing)
{
    const std::string textFile = DataCollection->DataDir + "/sms_text_cat.0.96.cds";
    const std::string textsBefore = ReadBytes(textFile);
    struct Case
    {
        const char* name;
        const char* answer; // empty: no request, an unknown task id
        int taskId;
        const char* inText; // part of the error box's text
    };
    const Case cases[] = {
        {"no-rslt", "<ZK>credits=250\\p</ZK>", 50452, "- Code: 2002"},
        {"broken-table",
         "<ZK>rslt=0\\pcategories=\\<TBL ROWS=\"3\" COLS=\"2\"\\>id\\\\;\\</TBL\\>\\p</ZK>", 50475,
         "- Code: 3002"},
        {"unknown-task", "", 50499, "- Code: 19001"},
    };
    for (const Case& c : cases) {
        ModalHook::ClearHistory();
        server->SetReply({200, c.answer});
        bool stayedOpen = false;
        EXPECT_EQ(ExecuteExpectingFault(c.taskId, c.name, stayedOpen), 2) << c.name;
        EXPECT_TRUE(stayedOpen) << c.name << ": the dialog closed with the error box";
        const auto shown = Shown();
        ASSERT_EQ(shown.size(), 2u) << c.name;
        EXPECT_EQ(shown[0].kind, "error") << c.name;
        EXPECT_NE(shown[0].text.find(c.inText), std::string::npos) << c.name << shown[0].text;
        EXPECT_EQ(shown[1].text, LoadStr(20001)) << c.name;
        // The program goes on: no application error, nothing ends.
        EXPECT_FALSE(form->Terminating()) << c.name;
    }
    // The tables are as they were, in memory and in their files.
    EXPECT_EQ(ReadBytes(textFile), textsBefore);
    TClientDataSet& t = DataModuleSMS->CDSTextCategory;
    ASSERT_EQ(t.RecordCount(), 1);
    t.First();
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "Liebe");
    EXPECT_EQ(DataModuleCust->LoggedInEmail, "anna@example.de");
}

} // namespace
} // namespace riz
