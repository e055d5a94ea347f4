#pragma once
// Shared pieces of the media tests: the stand-in server with a logged-in client installation,
// pictures as the catalog delivers them, catalog rows in the cache and crafted catalog answers.
#include "data/appparam.h"
#include "data/datamodulesms.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tasks/communicationscreen.h"
#include "tests/support/modalhistory.h"
#include "tests/support/qtapp.h"
#include "tests/tasks/messagestest.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace riz::test {

// A 72 x 14 one-bit bitmap file with a black bar of the given width on white, as the catalog
// holds its logos: rows bottom up, each 9 bytes of pixels padded to 12, 1 bits white.
inline std::string LogoBitmap(int barWidth)
{
    std::string bmp;
    auto put = [&bmp](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const int rowBytes = 12;
    const int offset = 14 + 40 + 8;
    bmp += "BM";
    put(offset + rowBytes * 14, 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4), put(72, 4), put(14, 4), put(1, 2), put(1, 2), put(0, 4);
    put(rowBytes * 14, 4), put(2835, 4), put(2835, 4), put(2, 4), put(2, 4);
    put(0x000000, 4); // colour 0 black
    put(0xFFFFFF, 4); // colour 1 white
    for (int row = 13; row >= 0; --row) {
        std::string line(rowBytes, '\0');
        for (int x = 0; x < 72; ++x) {
            const bool black = row >= 4 && row < 10 && x >= 2 && x < 2 + barWidth;
            if (!black)
                line[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        }
        bmp += line;
    }
    return bmp;
}

// A 30 x 30 category icon of one colour.
inline std::string IconBitmap(QRgb colour)
{
    QImage image(30, 30, QImage::Format_RGB888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

// A click (or double click) on an entry of a list as the user makes it.
inline void ClickItem(QAbstractItemView* view, const QModelIndex& index, bool twice = false)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Closes a dialog when its driver returns, also after a failed assertion, so that a failing
// test ends instead of waiting for a click.
struct RejectAtEnd
{
    QDialog& dialog;
    ~RejectAtEnd()
    {
        if (dialog.isVisible())
            dialog.reject();
    }
};

// Runs the event loop until the condition holds or the time is up.
template <typename Condition> bool WaitFor(Condition condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct CatalogRow
{
    int id;
    std::string type; // categories: "NOL_NGG" / "RING"; items: anything
    std::string name;
    std::string picture; // icon or data
};

// The stand-in server and a logged-in client whose runner is the program's runner.
class MediaUnit : public MessagesUnit
{
protected:
    void SetUp() override
    {
        EnsureApp();
        DialogDriver::Clear();
        MessagesUnit::SetUp();
        SetCommunicationScreen(&client->Screen());
    }
    void TearDown() override
    {
        SetCommunicationScreen(nullptr);
        MessagesUnit::TearDown();
        EXPECT_FALSE(DialogDriver::HasPending("TFormLogoCategory"));
        EXPECT_FALSE(DialogDriver::HasPending("TFormLogo"));
        EXPECT_FALSE(DialogDriver::HasPending("TFormRing"));
        DialogDriver::Clear();
    }

    static void PutCategory(const CatalogRow& c, double lastUpdated = 0)
    {
        TClientDataSet& t = DataModuleSMS->CDSLogoCategory;
        t.Append();
        t.FieldByName("ID").SetAsInteger(c.id);
        t.FieldByName("TYPE").SetAsString(c.type);
        t.FieldByName("NAME").SetAsString(c.name);
        t.FieldByName("ICON").SetAsString(c.picture);
        if (lastUpdated != 0)
            t.FieldByName("LAST_UPDATED").SetAsDateTime(lastUpdated);
        t.Post();
    }
    static void PutItem(int category, const CatalogRow& item)
    {
        TClientDataSet& t = DataModuleSMS->CDSLogos;
        t.Append();
        t.FieldByName("ID").SetAsInteger(item.id);
        t.FieldByName("TYPE").SetAsString(item.type);
        t.FieldByName("NAME").SetAsString(item.name);
        t.FieldByName("CATEGORY").SetAsInteger(category);
        t.FieldByName("DATA").SetAsString(item.picture);
        t.Post();
    }
    static std::string CatalogAnswer(const char* table, const char* pictureColumn,
                                     const std::vector<CatalogRow>& rows)
    {
        std::vector<std::vector<TCSParam>> cells;
        for (const CatalogRow& r : rows)
            cells.push_back({I(r.id), T(r.type), T(r.name), B(r.picture)});
        return AnswerText(
            0, {TCSParam::Table(table, CellTable({"id", "type", "name", pictureColumn}, cells))});
    }
    static std::string CategoriesAnswer(const std::vector<CatalogRow>& rows)
    {
        return CatalogAnswer("categories", "icon", rows);
    }
    static std::string ItemsAnswer(const std::vector<CatalogRow>& rows)
    {
        return CatalogAnswer("items", "data", rows);
    }
    // The requests of that name the stand-in received.
    int RequestCount(const std::string& name) const
    {
        int n = 0;
        for (const auto& r : server->Requests()) {
            TCSDataString m;
            m.Decode(r.message);
            n += m.Name == name;
        }
        return n;
    }
    // The next task the runner starts is cancelled by the user as soon as it runs.
    void CancelNextTask()
    {
        StandInServer::Reply slow = Reply(AnswerText(0));
        slow.delayMs = 3000;
        server->QueueReply(slow);
        client->Screen().OnTaskStarted = [](TCommunicationScreen& s) {
            s.OnTaskStarted = nullptr;
            QTimer::singleShot(50, &s, [&s] { s.BtnCancel->click(); });
        };
        ModalHook::PushAnswer("question", TMsgBox::mrYes);
    }
};

} // namespace riz::test
