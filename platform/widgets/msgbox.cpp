#include "platform/widgets/msgbox.h"

#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgboxwindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <memory>

namespace riz {
namespace {
TMsgBox* g_box = nullptr;
} // namespace

TMsgBox& MsgBox()
{
    static TMsgBox fallback;
    return g_box ? *g_box : fallback;
}

void SetMsgBox(TMsgBox* box)
{
    g_box = box;
}

QWidget* TMsgBox::BoxParent() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return m_parent && m_parent->isVisible() ? m_parent : nullptr;
}

namespace {

// A text laid out with tabs (the price list) as a table: a label does not line tab stops up,
// so the columns wandered with the length of what stood before them. Each line is a row, each
// run of tabs one step to the next column; a line without tabs spans the row.
QString BoxText(const QString& plain)
{
    if (!plain.contains(QLatin1Char('\t')))
        return plain;
    const QStringList lines = plain.split(QLatin1Char('\n'));
    int columns = 1;
    for (const QString& line : lines)
        columns = std::max(
            columns, static_cast<int>(line.split(QLatin1Char('\t'), Qt::SkipEmptyParts).size()));
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        html += QStringLiteral("<tr>");
        if (cells.size() <= 1) {
            html += QStringLiteral("<td colspan=\"%1\">%2</td>")
                        .arg(columns)
                        .arg(cells.isEmpty() ? QStringLiteral("&nbsp;")
                                             : cells.front().toHtmlEscaped());
        } else {
            for (int i = 0; i < cells.size(); ++i)
                html += QStringLiteral("<td style=\"padding-right: 12px\">%1</td>")
                            .arg(cells[i].toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Centred over the window it belongs to, or over the screen, inside the screen's free area.
// Qt does so itself only where it places dialogs; on some desktops it leaves that to the
// window manager, which put boxes of the import in the top left corner. (A Wayland compositor
// places it over its parent itself; move() does nothing there.)
void PlaceBox(QMessageBox& box, const QWidget* parent)
{
    if (parent && !parent->isVisible())
        parent = nullptr;
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect place(QPoint(0, 0), box.frameGeometry().size().expandedTo(box.size()));
    place.moveCenter(parent ? parent->frameGeometry().center() : area.center());
    place.moveRight(std::min(place.right(), area.right()));
    place.moveBottom(std::min(place.bottom(), area.bottom()));
    place.moveLeft(std::max(place.left(), area.left()));
    place.moveTop(std::max(place.top(), area.top()));
    box.move(place.topLeft());
}

// QMessageBox takes its final size in its show event (a long text makes it wider): placed before
// that, a long box stood up to 330 pixels off its parent's centre. Placed here, after its size
// and before the window system maps it.
class TPlacedMessageBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        PlaceBox(*this, parentWidget());
    }
};

std::unique_ptr<QMessageBox> MakeBox(int captionId, const QString& text, QWidget* parent,
                                     bool yesIsSafe)
{
    const bool question = captionId == 2;
    const QString shown = BoxText(text);
    auto box = std::make_unique<TPlacedMessageBox>(
        question ? QMessageBox::Question
                 : (captionId == 1 ? QMessageBox::Critical : QMessageBox::Information),
        LoadQStr(captionId), shown,
        question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, parent);
    box->setTextFormat(shown.startsWith(QStringLiteral("<table")) ? Qt::RichText : Qt::PlainText);
    if (question) {
        box->setButtonText(QMessageBox::Yes, QStringLiteral("&Ja"));
        box->setButtonText(QMessageBox::No, QStringLiteral("&Nein"));
        // The same answer on every desktop: without one, Return answered what the style chose
        // ("Nein" on GNOME, "Ja" on KDE).
        box->setDefaultButton(yesIsSafe ? QMessageBox::Yes : QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
    }
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> MakeMsgBox(int captionId, const std::string& text, QWidget* parent,
                                        bool yesIsSafe)
{
    return MakeBox(captionId, ToQString(text), parent, yesIsSafe);
}

int TMsgBox::Show(const char* kind, int captionId, const std::string& text, bool yesIsSafe) const
{
    return Show(kind, captionId, text, ToQString(text), yesIsSafe);
}

int TMsgBox::Show(const char* kind, int captionId, const std::string& text, const QString& shown,
                  bool yesIsSafe) const
{
    ModalHook::Note(kind, text);
    const bool question = captionId == 2;
    int answer = 0;
    if (ModalHook::TakeAnswer(kind, answer))
        return answer;
    if (ModalHook::Unattended()) {
        ModalHook::ReportUnexpected({kind, text});
        return question ? mrNo : mrOk;
    }
    QWidget* parent = BoxParent();
    const std::unique_ptr<QMessageBox> box = MakeBox(captionId, shown, parent, yesIsSafe);
    const int r = box->exec();
    if (question)
        return r == QMessageBox::Yes ? mrYes : mrNo;
    return mrOk;
}

void TMsgBox::Error(int id) const
{
    Show("error", 1, LoadStr(id));
}

void TMsgBox::Error(const std::string& text) const
{
    Show("error", 1, text);
}

void TMsgBox::Error(const QString& text) const
{
    Show("error", 1, FromQString(text), text, false);
}

void TMsgBox::Info(int id) const
{
    Show("info", 3, LoadStr(id));
}

void TMsgBox::Info(const std::string& text) const
{
    Show("info", 3, text);
}

bool TMsgBox::Question(int id, bool yesIsSafe) const
{
    return Show("question", 2, LoadStr(id), yesIsSafe) == mrYes;
}

bool TMsgBox::Question(const std::string& text, bool yesIsSafe) const
{
    return Show("question", 2, text, yesIsSafe) == mrYes;
}

bool TMsgBox::Question(const QString& text, bool yesIsSafe) const
{
    return Show("question", 2, FromQString(text), text, yesIsSafe) == mrYes;
}

} // namespace riz
