/*
 * Draws all of the program's pictures with QPainter: a speech-bubble emblem, rounded gradient
 * icons built around it at six pixel sizes, the banner's logo strip and six 16-pixel tab icons.
 * TFormImages draws both icon sets in its constructor. It draws the logo and tab icons on the
 * first request and keeps them in mutable members, so the const getters can fill them. The one
 * instance is reached through FormImages, which returns whatever SetFormImages last stored and is
 * null before that.
 */
#include "widgets/formimages.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace riz {
namespace {

// Not owned here; it changes only through SetFormImages.
TFormImages* g_images = nullptr;

// A speech bubble with three text lines, the program's emblem.
void DrawBubble(QPainter& p, const QRectF& r, const QColor& fill, const QColor& lines)
{
    QPainterPath bubble;
    // The rounded body takes the top 78 percent of the rectangle and the tail the rest. For 34 x
    // 31 the body is 34 x 24.18, with a corner radius of 6.12.
    const QRectF body(r.left(), r.top(), r.width(), r.height() * 0.78);
    bubble.addRoundedRect(body, r.width() * 0.18, r.width() * 0.18);
    QPainterPath tail;
    // The tail's base sits one pixel above the body's bottom, so it overlaps the body and the
    // union has no seam. Its tip at the bottom lies left of the base.
    tail.moveTo(body.left() + body.width() * 0.22, body.bottom() - 1);
    tail.lineTo(body.left() + body.width() * 0.14, r.bottom());
    tail.lineTo(body.left() + body.width() * 0.48, body.bottom() - 1);
    tail.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Drawn as one united path, so under the logo's reduced opacity the overlap of body and tail
    // is not painted twice and darker.
    p.drawPath(bubble.united(tail));
    // The width scales with the height but never drops below one pixel: the 12.5-high tab bubble
    // gets 1.0, the 31-high logo bubble 2.48.
    p.setPen(QPen(lines, qMax(1.0, r.height() * 0.08), Qt::SolidLine, Qt::RoundCap));
    const double x0 = body.left() + body.width() * 0.2;
    for (int i = 0; i < 3; ++i) {
        // The lines sit at 30, 50 and 70 percent of the body's height. The third stops 45 percent
        // from the right instead of 20, so it is shorter.
        const double y = body.top() + body.height() * (0.3 + 0.2 * i);
        const double x1 = body.right() - body.width() * (i == 2 ? 0.45 : 0.2);
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
    }
}

QPixmap DrawIcon(int size, const QColor& top, const QColor& bottom)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The half-pixel inset keeps the antialiased edge inside the pixmap. The radius is 22 percent
    // of the size, 3.52 at 16 pixels.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * 0.22, size * 0.22);
    DrawBubble(p, QRectF(size * 0.18, size * 0.2, size * 0.64, size * 0.62), Qt::white, bottom);
    return pm;
}

QIcon MakeIcon(const QColor& top, const QColor& bottom)
{
    QIcon icon;
    // Each size is drawn, not scaled, so QIcon can hand out an exact pixmap for the size asked
    // for.
    for (int s : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(DrawIcon(s, top, bottom));
    return icon;
}

QPixmap DrawLogo()
{
    // No transparent fill is needed: the gradient below covers every pixel.
    QPixmap pm(TFormImages::kLogoWidth, TFormImages::kLogoHeight);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0.0, QColor(0x0b, 0x3d, 0x6e));
    g.setColorAt(0.55, QColor(0x1a, 0x6f, 0xa8));
    g.setColorAt(1.0, QColor(0x5f, 0xb8, 0xd9));
    p.fillRect(pm.rect(), g);
    // A thin light line along the bottom edge separates the strip from the dialog.
    p.fillRect(QRect(0, pm.height() - 2, pm.width(), 2), QColor(0xe9, 0xed, 0xf1));
    // Faint bubbles drifting to the right.
    p.setOpacity(0.16);
    DrawBubble(p, QRectF(470, 4, 34, 30), Qt::white, QColor(0x1a, 0x6f, 0xa8));
    DrawBubble(p, QRectF(520, 12, 24, 22), Qt::white, QColor(0x1a, 0x6f, 0xa8));
    DrawBubble(p, QRectF(560, 2, 40, 34), Qt::white, QColor(0x1a, 0x6f, 0xa8));
    // Full opacity again for the emblem at the left and for the text.
    p.setOpacity(1.0);
    DrawBubble(p, QRectF(12, 5, 34, 31), Qt::white, QColor(0x0b, 0x3d, 0x6e));

    // Pixel sizes, not point sizes, keep the text fitting the fixed 42-pixel strip on any screen
    // DPI.
    QFont bold(QStringLiteral("DejaVu Sans"));
    bold.setPixelSize(20);
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::white);
    const QString name = QStringLiteral("Parvion");
    p.drawText(QPoint(56, 27), name);
    // The second word starts 8 pixels after the measured width of the name, so it follows whatever
    // font is actually used.
    const int nameWidth = QFontMetrics(bold).horizontalAdvance(name);
    QFont light(bold);
    light.setBold(false);
    p.setFont(light);
    p.setPen(QColor(0xcf, 0xe8, 0xf6));
    p.drawText(QPoint(56 + nameWidth + 8, 27), QStringLiteral("RIZ Avivaze"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(Qt::white);
    // The box ends 12 pixels before the right edge and above the 2-pixel bottom line, so the text
    // centres on the coloured part.
    p.drawText(QRect(0, 0, pm.width() - 12, pm.height() - 2), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("SMS vom PC"));
    return pm;
}

// Small line drawings for the tabs, 16 x 16.
QIcon PageIcon(int page)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x1a, 0x6f, 0xa8);
    p.setPen(QPen(blue, 1.4));
    p.setBrush(Qt::NoBrush);
    // Values 0 to 4 choose a drawing; any other value, 5 included, gives the help icon.
    switch (page) {
    case 0: { // home
        QPolygonF roof;
        roof << QPointF(1.5, 8) << QPointF(8, 2) << QPointF(14.5, 8);
        p.drawPolyline(roof);
        p.drawRect(QRectF(3.5, 8, 9, 6.5));
        p.fillRect(QRectF(7, 10.5, 2.5, 4), blue);
        break;
    }
    case 1: // SMS
        DrawBubble(p, QRectF(1.5, 2, 13, 12.5), blue, Qt::white);
        break;
    case 2: // reminder: a clock
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
        break;
    case 3: // addresses: a person
        p.setBrush(blue);
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        // Angles are in sixteenths of a degree, so this is the upper half of the circle, from y
        // 8.5 to 14.5.
        p.drawChord(QRectF(2, 8.5, 12, 12), 0, 180 * 16);
        break;
    case 4: // credits: a coin
        p.setBrush(QColor(0xf5, 0xc2, 0x42));
        p.setPen(QPen(QColor(0xb8, 0x7a, 0x00), 1.2));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawText(QRectF(2, 2, 12, 12), Qt::AlignCenter, QStringLiteral("C"));
        break;
    default: { // help
        p.setBrush(blue);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    return QIcon(pm);
}

} // namespace

// AppIcon is set before the body runs, so it can become the first tray icon, with the second
// colour pair after it.
TFormImages::TFormImages() : AppIcon(MakeIcon(QColor(0x2a, 0x86, 0xc8), QColor(0x0b, 0x3d, 0x6e)))
{
    TrayIcons << AppIcon << MakeIcon(QColor(0xf5, 0xa6, 0x23), QColor(0xb8, 0x5c, 0x00));
}

const QPixmap& TFormImages::ImageLogo() const
{
    // DrawLogo always returns a 640 x 42 pixmap, never a null one, so the strip is drawn only
    // once.
    if (m_logo.isNull())
        m_logo = DrawLogo();
    return m_logo;
}

const QList<QIcon>& TFormImages::PageIcons() const
{
    // After the first call the list holds six icons, so it is never rebuilt.
    if (m_pageIcons.isEmpty()) {
        for (int page = 0; page < 6; ++page)
            m_pageIcons << PageIcon(page);
    }
    return m_pageIcons;
}

TFormImages* FormImages()
{
    return g_images;
}

void SetFormImages(TFormImages* images)
{
    g_images = images;
}

} // namespace riz
