/*
 * Paints a fixed-size banner from one of two pictures. A left press followed by a release inside
 * it becomes Clicked, and opens the address when one is set. SetPicture keeps its own copy.
 * SetPicturePointer keeps the pointer for comparison and a copy taken at the time of the call.
 * Painting prefers the SetPicture copy.
 */
#include "widgets/orvobanner.h"

#include "widgets/webaddress.h"

#include <QMouseEvent>
#include <QPainter>

namespace riz {

TOrvoBanner::TOrvoBanner(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::ArrowCursor);
}

void TOrvoBanner::SetURL(const std::string& url)
{
    if (url == m_url)
        return;
    m_url = url;
    // The pointing hand shows only while an address is set, since only then does a click open
    // something.
    setCursor(m_url.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void TOrvoBanner::SetPicture(const QPixmap& picture)
{
    m_picture = picture;
    // A null picture keeps the earlier fixed size.
    if (!picture.isNull())
        setFixedSize(picture.size());
    update();
}

void TOrvoBanner::SetPicturePointer(const QPixmap* picture)
{
    if (picture == m_pointer)
        return;
    m_pointer = picture;
    if (m_pointer) {
        // The copy is taken only here. Passing the same pointer again returns early, so later
        // changes to that pixmap are not shown.
        m_pointerBitmap = *m_pointer;
        setFixedSize(m_pointerBitmap.size());
    } else {
        m_pointerBitmap = QPixmap();
    }
    update();
}

void TOrvoBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A picture given to SetPicture wins over the referenced one.
    if (m_picture.width() > 0) {
        p.drawPixmap(0, 0, m_picture);
    } else if (!m_pointerBitmap.isNull()) {
        p.drawPixmap(0, 0, m_pointerBitmap);
    } else {
        p.setPen(palette().color(QPalette::WindowText));
        p.setBrush(palette().color(QPalette::Window));
        // Shrunk by one pixel, so the outline's right and bottom edges fall inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TOrvoBanner::mousePressEvent(QMouseEvent* event)
{
    // Without an address the press may belong to the dialog beneath (for dragging it);
    // an ignored event travels on to the parent in its coordinates.
    if (m_url.empty() && m_passMouseDown) {
        event->ignore();
        return;
    }
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TOrvoBanner::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press on the banner and a left release inside it; moving out before
    // releasing cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared on every release, so a later release without a new press never counts.
    m_pressed = false;
    if (!click)
        return;
    emit Clicked();
    if (!m_url.empty())
        OpenWebAddress(m_url);
}

} // namespace riz
