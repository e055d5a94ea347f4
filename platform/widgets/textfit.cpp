#include "platform/widgets/textfit.h"

#include "platform/strings.h"
#include "platform/text.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCursor>
#include <QToolTip>
#include <QVariant>

#include <algorithm>

namespace riz {
namespace {

constexpr const char* kTaken = "rizFitsTypedText";
// What the user typed behind the fitted text, and the fitted text it was kept for.
constexpr const char* kTyped = "rizTypedText";
constexpr const char* kShown = "rizShownText";
constexpr qsizetype kNamedAtMost = 12;

// The one span in which `fitted` differs from `text`: [start, end) of `text`, replaced by
// [start, fittedEnd) of `fitted`.
struct TSpan
{
    qsizetype Start = 0, End = 0, FittedEnd = 0;
};

TSpan ChangedSpan(const QString& text, const QString& fitted)
{
    const qsizetype shorter = std::min(text.size(), fitted.size());
    qsizetype start = 0;
    while (start < shorter && text.at(start) == fitted.at(start))
        ++start;
    qsizetype tail = 0;
    while (tail < shorter - start &&
           text.at(text.size() - 1 - tail) == fitted.at(fitted.size() - 1 - tail))
        ++tail;
    return {start, text.size() - tail, fitted.size() - tail};
}

void ShowNotice(QWidget* field, const QString& notice)
{
    if (!notice.isEmpty())
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), notice, field);
}

// The text as it will be kept, and the notice when something was lost; the text itself when
// the code page holds all of it (the common case, decided without the fit's work).
QString Fitted(const QString& text, QString& notice)
{
    const QString quick = ToQString(FromQString(text));
    if (quick == text)
        return text;
    const TCp1252Fit fit = FitToCp1252(text);
    notice = LostCharactersNotice(fit);
    return ToQString(fit.Text);
}

QString FitOf(const QString& text)
{
    QString notice;
    return Fitted(text, notice);
}

// The typed text after an edit: the edit (what changed between the text shown before and the
// text now) applied to the text typed before, where the unchanged parts map back to it; the
// text itself when they do not.
QString TypedAfterEdit(const QString& typedBefore, const QString& shownBefore, const QString& text)
{
    // A long paste is not traced back: the search below fits every prefix of what was typed.
    if (typedBefore == shownBefore || typedBefore.size() > 1000)
        return text;
    qsizetype a = 0;
    while (a < shownBefore.size() && a < text.size() && shownBefore.at(a) == text.at(a))
        ++a;
    qsizetype b = 0;
    while (b < shownBefore.size() - a && b < text.size() - a &&
           shownBefore.at(shownBefore.size() - 1 - b) == text.at(text.size() - 1 - b))
        ++b;
    qsizetype head = -1;
    for (qsizetype k = typedBefore.size(); k >= 0 && head < 0; --k)
        if (FitOf(typedBefore.left(k)) == shownBefore.left(a))
            head = k;
    qsizetype tail = -1;
    for (qsizetype k = typedBefore.size() - std::max<qsizetype>(head, 0); k >= 0 && tail < 0; --k)
        if (FitOf(typedBefore.right(k)) == shownBefore.right(b))
            tail = k;
    if (head < 0 || tail < 0)
        return text;
    return typedBefore.left(head) + text.mid(a, text.size() - a - b) + typedBefore.right(tail);
}

bool Take(QWidget* field)
{
    if (field->property(kTaken).toBool())
        return false;
    field->setProperty(kTaken, true);
    return true;
}

// The text of a single-line field without line breaks: a pasted value with one at its end is
// that value; lines pasted together become one with blanks between.
QString SingleLine(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString line = text.trimmed();
    line.replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral(" "));
    return line;
}

// Pastes into a line edit as one trimmed line, by each way a paste comes: the paste keys, the
// middle mouse button (the X11 selection) and "Einfügen" of the field's menu.
class TPasteTrimmer final : public QObject
{
public:
    explicit TPasteTrimmer(QLineEdit* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_field || m_field->isReadOnly())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
                Paste(QClipboard::Clipboard);
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                QGuiApplication::clipboard()->supportsSelection()) {
                Paste(QClipboard::Selection);
                return true;
            }
            return false;
        case QEvent::ContextMenu: {
            QMenu* menu = m_field->createStandardContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // The menu's "Einfügen" by the text Qt gives it (translated as Qt translates it).
            const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
            for (QAction* action : menu->actions()) {
                if (action->text().section(QLatin1Char('\t'), 0, 0) == pasteText) {
                    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
                    QObject::connect(action, &QAction::triggered, this,
                                     [this] { Paste(QClipboard::Clipboard); });
                }
            }
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        default:
            return false;
        }
    }

private:
    void Paste(QClipboard::Mode mode)
    {
        const QString text = SingleLine(QGuiApplication::clipboard()->text(mode)).trimmed();
        // QLineEdit::insert replaces the selection, keeps the length limit and is an edit.
        if (!text.isEmpty() || m_field->hasSelectedText())
            m_field->insert(text);
    }

    QLineEdit* m_field;
};

} // namespace

QString TypedText(const QLineEdit* field)
{
    const QVariant typed = field->property(kTyped);
    if (!typed.isValid() || field->property(kShown).toString() != field->text())
        return field->text();
    return typed.toString();
}

QString LostCharactersNotice(const TCp1252Fit& fit)
{
    QStringList dropped, unknown;
    for (const TCp1252Change& c : fit.Changes)
        if (c.Lost)
            (c.To.empty() ? dropped : unknown) << c.From;
    const auto line = [](int id, QStringList names) {
        if (names.size() > kNamedAtMost) {
            names = names.mid(0, kNamedAtMost);
            names << QString(QChar(0x2026));
        }
        return ToQString(LoadStr(id)).replace(QStringLiteral("%s"), names.join(QLatin1Char(' ')));
    };
    QStringList lines;
    if (!dropped.isEmpty())
        lines << line(30930, dropped);
    if (!unknown.isEmpty())
        lines << line(30931, unknown);
    return lines.join(QLatin1Char('\n'));
}

void FitTypedText(QLineEdit* field)
{
    if (!field || field->echoMode() != QLineEdit::Normal || !Take(field))
        return;
    // A value pasted with a line break or blanks around it looks right in the field and is
    // read wrong. What is pasted is trimmed before it goes in (so that a field's length limit
    // cuts no digit for a blank), a line break that comes otherwise (dropped) as it arrives,
    // and blanks typed around the value when the field is left. The form hears each change as
    // an edit.
    field->installEventFilter(new TPasteTrimmer(field));
    QObject::connect(field, &QLineEdit::editingFinished, field, [field] {
        const QString text = field->text();
        if (text != text.trimmed()) {
            field->setText(text.trimmed());
            emit field->textEdited(field->text());
        }
    });
    // The field's text, not the signal's: a handler before this one may have changed it.
    QObject::connect(field, &QLineEdit::textEdited, field, [field] {
        const QString single = SingleLine(field->text());
        if (single != field->text()) {
            field->setText(single);
            emit field->textEdited(single);
            return;
        }
        const QString text = field->text();
        QString notice;
        const QString fitted = Fitted(text, notice);
        // What was typed, kept beside the fitted text for a message that must name it.
        const QString shownBefore = field->property(kShown).toString();
        const QString typedBefore = field->property(kTyped).toString();
        QString typed = field->property(kShown).isValid()
                            ? TypedAfterEdit(typedBefore, shownBefore, text)
                            : text;
        if (FitOf(typed) != fitted)
            typed = text;
        field->setProperty(kTyped, typed);
        field->setProperty(kShown, fitted);
        if (fitted == text)
            return;
        const TSpan span = ChangedSpan(text, fitted);
        const qsizetype cursor = field->cursorPosition();
        const qsizetype moved = cursor <= span.Start ? cursor
                                : cursor >= span.End ? cursor + (fitted.size() - text.size())
                                                     : span.FittedEnd;
        field->setText(fitted);
        field->setCursorPosition(static_cast<int>(moved));
        ShowNotice(field, notice);
    });
}

namespace {

// The message as the field keeps it: fitted, except the letters that would go as "?", which
// stay as typed (the runs between them are fitted each on its own).
QString FittedKeepingUnknown(const QString& text, QString& notice)
{
    const QStringList unknown = CharactersSentAsQuestionMarks(text);
    if (unknown.isEmpty())
        return Fitted(text, notice);
    QString kept, run;
    QStringList notices;
    const auto flush = [&] {
        QString runNotice;
        kept += Fitted(run, runNotice);
        if (!runNotice.isEmpty() && !notices.contains(runNotice))
            notices << runNotice;
        run.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, width);
        if (unknown.contains(character)) {
            flush();
            kept += character;
        } else {
            run += character;
        }
        i += width;
    }
    flush();
    notice = notices.join(QLatin1Char('\n'));
    return kept;
}

void FitPlainText(QPlainTextEdit* field, QString (*fit)(const QString&, QString&))
{
    if (!field || !Take(field))
        return;
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, fit] {
        const QString text = field->toPlainText();
        QString notice;
        const QString fitted = fit(text, notice);
        if (fitted == text)
            return;
        // Only the span that changed is replaced, as one step with the edit that brought it
        // (one undo takes both back); the field's cursor keeps its place after it.
        const TSpan span = ChangedSpan(text, fitted);
        QTextCursor edit(field->document());
        edit.joinPreviousEditBlock();
        edit.setPosition(static_cast<int>(span.Start));
        edit.setPosition(static_cast<int>(span.End), QTextCursor::KeepAnchor);
        edit.insertText(fitted.mid(span.Start, span.FittedEnd - span.Start));
        edit.endEditBlock();
        ShowNotice(field, notice);
    });
}

} // namespace

void FitTypedText(QPlainTextEdit* field)
{
    FitPlainText(field, Fitted);
}

void FitTypedMessage(QPlainTextEdit* field)
{
    FitPlainText(field, FittedKeepingUnknown);
}

void FitTypedText(QWidget* form)
{
    for (QLineEdit* field : form->findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(field->parentWidget()))
            FitTypedText(field);
    for (QPlainTextEdit* field : form->findChildren<QPlainTextEdit*>())
        FitTypedText(field);
}

} // namespace riz
