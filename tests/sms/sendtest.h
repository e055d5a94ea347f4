#pragma once
// The SMS page with its receivers and send flow wired as the program wires them, and helpers
// to read what a send left in the tables.
#include "data/datamodulesms.h"
#include "media/mediaselection.h"
#include "platform/text.h"
#include "sms/formsmspage.h"
#include "sms/recipients.h"
#include "sms/sendflow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace riz::test {

struct SendPage
{
    TFormSMSPage form;
    TRecipients recipients{form.Page()};
    TSendFlow flow{form.Page(), recipients};

    // The hooks of the shell; a test changes what it needs before Install().
    TSendFlow::THooks hooks;
    TSMSPage::THooks pageHooks;

    SendPage()
    {
        hooks.StoreMediaSelection = [](TClientDataSet& queue) { StoreMediaSelection(queue); };
        hooks.MediaSendErrorTextId = [](int code) { return MediaSendErrorTextId(code); };
        hooks.PageChanged = [this] { form.UpdateView(); };
        hooks.FocusReceiver = [this] { form.EReceiver->setFocus(); };
        pageHooks.BtnTo = [this] { recipients.BtnToClick(); };
        pageHooks.EReceiverChange = [this] { recipients.EReceiverChange(); };
        pageHooks.EReceiverExit = [this] { recipients.EReceiverExit(); };
        pageHooks.BtnSend = [this] { flow.BtnSendClick(); };
        pageHooks.BtnReset = [this] { flow.BtnResetClick(); };
        pageHooks.BtnSendQueue = [this] { flow.BtnSendQueueClick(); };
        pageHooks.UpdateQueueCounter = [this] { flow.UpdateQueueCounter(); };
        pageHooks.PageEdited = [this] { flow.KeepDraft(); };
        flow.SetKeepsDraft(true);
    }
    void Install()
    {
        flow.InstallHooks(hooks);
        form.Page().InstallHooks(pageHooks);
        form.resize(549, 322);
        form.show();
        form.ResetSMSPage();
        form.RefreshSMSPage();
    }

    // Typed into the fields as a user types.
    void Type(const QString& receivers, const QString& message)
    {
        // Emptied as a user empties them: all selected, then deleted.
        form.EReceiver->selectAll();
        QTest::keyClick(form.EReceiver, Qt::Key_Backspace);
        form.MMessage->clear();
        QTest::keyClicks(form.EReceiver, receivers);
        TypeInto(form.MMessage, message);
    }
    // Keys for ASCII letters and line breaks; other letters arrive as a keyboard layout with
    // them would put them in.
    static void TypeInto(QPlainTextEdit* field, const QString& text)
    {
        for (const QChar ch : text) {
            if (ch == QLatin1Char('\n'))
                QTest::keyClick(field, Qt::Key_Return);
            else if (ch.unicode() < 0x80)
                QTest::keyClicks(field, QString(ch));
            else
                field->insertPlainText(QString(ch));
        }
    }
    std::string Message() const { return FromQString(form.MMessage->toPlainText()); }
    std::string Receivers() const { return FromQString(form.EReceiver->text()); }
};

// One line per row of a message table, the named fields joined by "|" (UTF-8).
inline std::vector<std::string> Rows(TClientDataSet& table, const std::vector<std::string>& fields)
{
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next()) {
        std::string line;
        for (const std::string& f : fields)
            line += (line.empty() ? "" : "|") + table.FieldByName(f).AsString();
        rows.push_back(Cp1252ToUtf8(line));
    }
    return rows;
}

inline std::vector<std::string> QueueRows(const std::vector<std::string>& fields = {
                                              "QUEUE_ID", "RECEIVER", "SMS_TEXT"})
{
    return Rows(DataModuleSMS->CDSSMSQueue, fields);
}

inline std::vector<std::string> HistoryRows(const std::vector<std::string>& fields = {"RECEIVER",
                                                                                      "SMS_TEXT"})
{
    return Rows(DataModuleSMS->CDSSMSHistory, fields);
}

// A queue row as "Lagern" leaves it, for set-ups.
inline void PutQueueRow(int id, const std::string& receiver, const std::string& text,
                        TDateTime sendDate = 0, const std::string& sender = "Parvion")
{
    TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
    q.Append();
    q.FieldByName("QUEUE_ID").SetAsInteger(id);
    q.FieldByName("SMS_SENDER").SetAsString(sender);
    q.FieldByName("RECEIVER").SetAsString(receiver);
    q.FieldByName("SMS_TEXT").SetAsString(text);
    q.FieldByName("SEND_DATE").SetAsDateTime(sendDate);
    q.FieldByName("DONT_SPLIT").SetAsBoolean(true);
    q.FieldByName("SEND_OPTION").SetAsString("sms");
    q.FieldByName("FREE").SetAsBoolean(false);
    q.FieldByName("SEND").SetAsBoolean(false);
    q.FieldByName("TREE").SetAsString("Gelagerte SMS;");
    q.Post();
}

} // namespace riz::test
