#include "widgets/valuefield.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace riz {

TValueField::TValueField(QWidget* parent, bool framed) : QLineEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    // The width follows the text, as a label's does.
    connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
    if (!framed) {
        // The text stands where a label's would: no line edit margin around it.
        setFrame(false);
        setTextMargins(-2, 0, -2, 0);
        QPalette palette = this->palette();
        palette.setBrush(QPalette::Base, Qt::transparent);
        setPalette(palette);
    }
}

// As wide as the text (a label's width), not the line edit's fixed default.
QSize TValueField::sizeHint() const
{
    ensurePolished();
    QSize size = QLineEdit::sizeHint();
    const QMargins margins = textMargins() + contentsMargins();
    const int frame = hasFrame() ? 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    // An empty box of a form keeps some width; a value in the text is as wide as its text.
    const int width =
        std::max(fontMetrics().horizontalAdvance(text()),
                 hasFrame() ? fontMetrics().horizontalAdvance(QLatin1Char('0')) * 4 : 1);
    // 2 * 2: the line edit's own space left and right of its text.
    size.setWidth(width + 2 * 2 + margins.left() + margins.right() + frame);
    return size;
}

QSize TValueField::minimumSizeHint() const
{
    return sizeHint();
}

void TValueField::SelectValue()
{
    const QString value = text();
    qsizetype first = 0;
    while (first < value.size() && value.at(first).isSpace())
        ++first;
    qsizetype last = value.size();
    while (last > first && value.at(last - 1).isSpace())
        --last;
    if (last > first)
        setSelection(static_cast<int>(first), static_cast<int>(last - first));
    else
        deselect();
}

void TValueField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        SelectValue();
        break;
    default:
        break;
    }
}

void TValueField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(1, 1, -1, -1);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

} // namespace riz
