/*
 * Shared helpers for the media dialogs: a bold, enlarged heading label, a note listing phone
 * models, and an event filter that turns Return, Enter and Space on a list into a call of a given
 * function.
 */
#include "media/mediaui.h"

#include "widgets/themecolours.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>

namespace riz {
namespace {

class TEnterKeyFilter final : public QObject
{
public:
    TEnterKeyFilter(QAbstractItemView* view, std::function<void()> click)
        : QObject(view), m_view(view), m_click(std::move(click))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Keys pass through unchanged while the list has no current entry, so the callback never
        // runs without one.
        if (event->type() != QEvent::KeyPress || !m_view->currentIndex().isValid())
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
            return QObject::eventFilter(watched, event);
        m_click();
        // Returning true consumes the key, so the view's own handling of that key does not run.
        return true;
    }

private:
    QAbstractItemView* m_view;
    std::function<void()> m_click;
};

} // namespace

QLabel* MakeHeading(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    label->setFont(font);
    SetTextTone(label, TTextTone::Heading);
    return label;
}

void ClickCurrentOnEnter(QAbstractItemView* view, std::function<void()> click)
{
    // The filter is created as a child of the view, so the view deletes it together with the
    // callback it holds.
    view->installEventFilter(new TEnterKeyFilter(view, std::move(click)));
}

QLabel* MakePhoneModelsNote(QWidget* parent, const QString& intro)
{
    auto* label = new QLabel(intro + QStringLiteral("\n3210, 3310, 5110, 5130, 6090, 6110, 6130, "
                                                    "6150, 6210, 6250, 7110, 8210, 8810, 8850, "
                                                    "8890, 9110, 9110i"),
                             parent);
    label->setWordWrap(true);
    return label;
}

} // namespace riz
