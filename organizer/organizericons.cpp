/*
 * Paints the organizer's 16×16 icons in code and hands them out as one shared list. Folder icons
 * are a folder shape in a given color with a white mark for their kind; plain folders instead get
 * a sheet peeking out. The message and scheduled icons are drawn on their own. OrganizerIcons
 * builds the list once and returns the same list on every call.
 */
#include "organizer/organizericons.h"

#include "organizer/organizertree.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace riz {
namespace {

// Every pixmap is kSize × kSize. The half-pixel coordinates below put the 1 px outlines on pixel
// centers.
constexpr int kSize = 16;

// The back tab is drawn darker and before the body, so the body covers its lower edge.
void DrawFolder(QPainter& p, const QColor& fill)
{
    p.setPen(fill.darker(170));
    p.setBrush(fill.darker(115));
    p.drawRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1); // the tab
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9.5), 1, 1);
}

// White strokes for each folder kind. Any other image value, such as the plain and empty folders,
// draws no mark.
void DrawMark(QPainter& p, int image)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (image) {
    case kImageReceived: // an arrow down, into the folder
        p.drawLine(QPointF(8, 6.5), QPointF(8, 11.5));
        p.drawLine(QPointF(5.8, 9.5), QPointF(8, 11.8));
        p.drawLine(QPointF(10.2, 9.5), QPointF(8, 11.8));
        break;
    case kImageSent: // an arrow up, out of the folder
        p.drawLine(QPointF(8, 12), QPointF(8, 6.8));
        p.drawLine(QPointF(5.8, 9), QPointF(8, 6.6));
        p.drawLine(QPointF(10.2, 9), QPointF(8, 6.6));
        break;
    case kImageEventReminder: // a clock
        p.drawEllipse(QPointF(8, 9.3), 3.2, 3.2);
        p.drawLine(QPointF(8, 9.3), QPointF(8, 7.4));
        p.drawLine(QPointF(8, 9.3), QPointF(9.4, 9.3));
        break;
    case kImageBirthdayReminder: // a cake with a candle
        p.drawRect(QRectF(5, 9.5, 6, 2.8));
        p.drawLine(QPointF(8, 9.2), QPointF(8, 6.8));
        break;
    case kImageStored: // a box
        p.drawRect(QRectF(5.2, 7.2, 5.6, 5));
        p.drawLine(QPointF(5.2, 9.2), QPointF(10.8, 9.2));
        break;
    default:
        break;
    }
}

QIcon FolderIcon(const QColor& fill, int image)
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    DrawFolder(p, fill);
    // The front is drawn a second time, lower (from y 6.5), so the white sheet shows between y 3.5
    // and 6.5.
    if (image == kImageFolder) {
        // A sheet of paper looking out: the folder holds something.
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 3.5, 8, 4));
        p.setPen(fill.darker(170));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 7.5), 1, 1);
    }
    DrawMark(p, image);
    return QIcon(pm);
}

QIcon MessageIcon()
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x50, 0x60, 0x80));
    p.setBrush(QColor(0xfb, 0xfb, 0xf4));
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.drawLine(QPointF(1.5, 3.5), QPointF(8, 8.5));
    p.drawLine(QPointF(14.5, 3.5), QPointF(8, 8.5));
    return QIcon(pm);
}

// A message that waits for its time: a clock face instead of the envelope.
QIcon ScheduledIcon()
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9a, 0x5a, 0x10), 1.3));
    p.setBrush(QColor(0xff, 0xe2, 0x96));
    p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
    QPen hands(QColor(0x50, 0x30, 0x08), 1.5);
    hands.setCapStyle(Qt::RoundCap);
    p.setPen(hands);
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    return QIcon(pm);
}

} // namespace

// Built on the first call and kept for the program's life. Because QPixmap needs the GUI
// application, the first call must come after it exists. The list order fixes each icon's index:
// received, event reminder, birthday reminder, stored, sent, folder, message, empty folder,
// scheduled.
const QList<QIcon>& OrganizerIcons()
{
    static const QList<QIcon> icons = {
        FolderIcon(QColor(0x6f, 0x8f, 0xb8), kImageReceived),
        FolderIcon(QColor(0xe0, 0x8a, 0x2c), kImageEventReminder),
        FolderIcon(QColor(0xd8, 0x6a, 0x9a), kImageBirthdayReminder),
        FolderIcon(QColor(0xa8, 0x7a, 0x4c), kImageStored),
        FolderIcon(QColor(0x4c, 0x9a, 0x5a), kImageSent),
        FolderIcon(QColor(0xf0, 0xc8, 0x40), kImageFolder),
        MessageIcon(),
        FolderIcon(QColor(0xf6, 0xe3, 0x9c), kImageEmptyFolder),
        ScheduledIcon(),
    };
    return icons;
}

} // namespace riz
