#include "widgets/themecolours.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace riz {
namespace {

// A little above the thresholds (4.5:1 text, 3:1 outlines), so that the edges of the
// antialiased shapes still reach them.
constexpr double kTextRatio = 4.8;
constexpr double kOutlineRatio = 3.3;
// Selected text is measured on a colour of the desktop's choosing; the margin is wider there.
constexpr double kSelectionRatio = 6.0;

const QColor kSand(0xf1, 0xed, 0xe5);

double Channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QColor ToneColour(TTextTone tone, const QColor& plain)
{
    switch (tone) {
    case TTextTone::Heading:
        return QColor(0x00, 0x00, 0x80);
    case TTextTone::Warning:
        return QColor(0xc0, 0x00, 0x00);
    case TTextTone::Muted:
        return QColor(0x80, 0x80, 0x80);
    case TTextTone::Plain:
        break;
    }
    return plain;
}

constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive,
                                            QPalette::Disabled};

// The colours a widget has of its own besides its palette's, worked out again from the palette
// it inherits whenever that changes. Setting the palette from here sends the widget another
// PaletteChange; it finds the colours equal then and stops.
class TPaletteFollower final : public QObject
{
public:
    static constexpr const char* kName = "riz_palette_follower";

    static TPaletteFollower* Of(QWidget* widget)
    {
        if (QObject* f =
                widget->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
            return static_cast<TPaletteFollower*>(f);
        return new TPaletteFollower(widget);
    }

    std::optional<TTextTone> Tone;
    std::optional<bool> Inactive;
    bool Selection = false;

    void Apply()
    {
        if (m_applying)
            return;
        m_applying = true;
        const QPalette inherited = m_widget->parentWidget() ? m_widget->parentWidget()->palette()
                                                            : QApplication::palette(m_widget);
        QPalette pal = m_widget->palette();
        // A field with a ground of its own; one whose ground is see-through (a value standing
        // where a label would) reads against the window's colour, as a label does.
        const bool onField =
            (qobject_cast<QAbstractScrollArea*>(m_widget) || qobject_cast<QLineEdit*>(m_widget)) &&
            pal.brush(QPalette::Base).color().alpha() != 0;
        for (QPalette::ColorGroup g : kGroups) {
            QColor field = inherited.color(g, QPalette::Base);
            if (Inactive) {
                if (*Inactive)
                    field = inherited.color(g, QPalette::Window);
                pal.setColor(g, QPalette::Base, field);
            }
            if (g == QPalette::Disabled)
                continue;
            if (Tone) {
                const QPalette::ColorRole textRole =
                    onField ? QPalette::Text : QPalette::WindowText;
                const QColor background = onField ? field : inherited.color(g, QPalette::Window);
                const QColor text = Readable(ToneColour(*Tone, inherited.color(g, textRole)),
                                             background, kTextRatio);
                pal.setColor(g, textRole, text);
                if (!onField)
                    pal.setColor(g, QPalette::Text, text);
            }
            if (Selection) {
                // The selection's colour is moved away from its text's until the text reads on
                // it; the text keeps the desktop's colour.
                const QColor text = inherited.color(g, QPalette::HighlightedText);
                pal.setColor(
                    g, QPalette::Highlight,
                    Readable(inherited.color(g, QPalette::Highlight), text, kSelectionRatio));
                pal.setColor(g, QPalette::HighlightedText, text);
            }
        }
        if (!(pal == m_widget->palette()) || pal.resolveMask() != m_widget->palette().resolveMask())
            m_widget->setPalette(pal);
        m_applying = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange ||
             event->type() == QEvent::ApplicationPaletteChange))
            Apply();
        return QObject::eventFilter(watched, event);
    }

private:
    explicit TPaletteFollower(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QLatin1String(kName));
        widget->installEventFilter(this);
    }

    QWidget* m_widget;
    bool m_applying = false;
};

// The dialog palette on a styled window; after each change of the desktop's palette it is put
// again, and then the colours of the window's own widgets (which may have seen the change
// before the window did).
class TDialogPaletteFollower final : public QObject
{
public:
    static constexpr const char* kName = "riz_dialog_palette";

    explicit TDialogPaletteFollower(QWidget* dialog) : QObject(dialog), m_dialog(dialog)
    {
        setObjectName(QLatin1String(kName));
        dialog->installEventFilter(this);
    }

    void Apply()
    {
        const QPalette wanted = DialogPalette(QApplication::palette());
        if (m_dialog->palette() == wanted &&
            m_dialog->palette().resolveMask() == wanted.resolveMask())
            return;
        m_dialog->setPalette(wanted);
        for (QObject* f : m_dialog->findChildren<QObject*>(QLatin1String(TPaletteFollower::kName)))
            static_cast<TPaletteFollower*>(f)->Apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && (event->type() == QEvent::ApplicationPaletteChange ||
                                    event->type() == QEvent::PaletteChange))
            Apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_dialog;
};

// Gives every list, tree, table and text field a readable selection as it is polished, before
// it shows (the common desktop palettes put white text on a middle blue: Fusion 3.7:1, Breeze
// 2.6:1), and
// the widgets under a style sheet the desktop's new palette.
class TReadableControlsFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt's style sheet style gives a widget under a style sheet the palette of the moment it
        // was polished, and such a widget takes no palette from its parent: the main window's
        // tabs and pages kept the light palette on a desktop that turned dark. Its natural
        // palette is worked out again, unless it has colours of its own.
        // Qt tells the windows; the window puts it right in its widgets.
        if (event->type() == QEvent::ApplicationPaletteChange)
            if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow())
                for (QWidget* widget : window->findChildren<QWidget*>()) {
                    if (!widget->testAttribute(Qt::WA_StyleSheet))
                        continue;
                    const QString sheet = widget->styleSheet();
                    if (!sheet.isEmpty()) {
                        // Its own sheet is put again, so that it is polished on the new palette.
                        widget->setStyleSheet(QString());
                        widget->setPalette(QPalette());
                        widget->setStyleSheet(sheet);
                    } else if (!widget->testAttribute(Qt::WA_SetPalette)) {
                        widget->setPalette(QPalette());
                    }
                }
        if (event->type() == QEvent::Polish)
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && !qobject_cast<QHeaderView*>(widget) &&
                (qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                 qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))) {
                TPaletteFollower* f = TPaletteFollower::Of(widget);
                if (!f->Selection) {
                    f->Selection = true;
                    f->Apply();
                }
            }
        return QObject::eventFilter(watched, event);
    }
};

// Where the desktop's style draws its own outline, one pixel inside the control's rectangle
// with rounded corners, so that the style's frame is covered rather than doubled. A focused
// field and the default button keep the style's highlighted outline (Fusion: the selection
// colour 25 % darker), made as strong as the others.
void DrawOutline(QPainter* painter, const QStyleOption* option, bool highlighted)
{
    const QColor window = option->palette.color(QPalette::Window);
    const QColor colour = highlighted
                              ? Readable(option->palette.color(QPalette::Highlight).darker(125),
                                         window, kOutlineRatio)
                              : OutlineColour(option->palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(colour, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

class TReadableControlsStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_FrameLineEdit) {
            DrawOutline(painter, option, option->state & State_HasFocus);
        } else if (element == PE_PanelButtonCommand) {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            DrawOutline(
                painter, option,
                ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) ||
                    (button && (button->features & QStyleOptionButton::DefaultButton)));
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_SpinBox) {
            const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
            if (spin && spin->frame)
                DrawOutline(painter, option, option->state & State_HasFocus);
        }
    }
};

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDarkPalette(const QPalette& palette)
{
    return Luminance(palette.color(QPalette::Window)) <
           Luminance(palette.color(QPalette::WindowText));
}

QColor Readable(const QColor& wanted, const QColor& background, double ratio)
{
    if (ContrastRatio(wanted, background) >= ratio)
        return wanted;
    const QColor end = ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white)
                           ? QColor(Qt::black)
                           : QColor(Qt::white);
    for (int step = 1; step < 20; ++step) {
        const QColor mixed = Mix(wanted, end, step / 20.0);
        if (ContrastRatio(mixed, background) >= ratio)
            return mixed;
    }
    return end;
}

QColor DialogWindowColour(const QPalette& desktop)
{
    if (!IsDarkPalette(desktop))
        return kSand;
    // The sand's hue with little of its colour: a warm dark grey, as light as the desktop's own
    // window colour (black stays black on a high contrast desktop).
    return QColor::fromHslF(kSand.hslHueF(), 0.12f, desktop.color(QPalette::Window).lightnessF())
        .toRgb();
}

QPalette DialogPalette(const QPalette& desktop)
{
    QPalette pal = desktop;
    const QColor window = DialogWindowColour(desktop);
    for (QPalette::ColorGroup g : kGroups) {
        pal.setColor(g, QPalette::Window, window);
        if (g == QPalette::Disabled)
            continue;
        // The desktop's texts were chosen for its own window colour; the sand may be a little
        // lighter or darker than that.
        pal.setColor(g, QPalette::WindowText,
                     Readable(desktop.color(g, QPalette::WindowText), window, kTextRatio));
        pal.setColor(g, QPalette::Link,
                     Readable(desktop.color(g, QPalette::Link), window, kTextRatio));
        pal.setColor(g, QPalette::LinkVisited,
                     Readable(desktop.color(g, QPalette::LinkVisited), window, kTextRatio));
    }
    return pal;
}

void FollowDialogPalette(QWidget* dialog)
{
    QObject* found = dialog->findChild<QObject*>(QLatin1String(TDialogPaletteFollower::kName),
                                                 Qt::FindDirectChildrenOnly);
    auto* follower =
        found ? static_cast<TDialogPaletteFollower*>(found) : new TDialogPaletteFollower(dialog);
    follower->Apply();
}

void SetTextTone(QWidget* widget, TTextTone tone)
{
    TPaletteFollower* f = TPaletteFollower::Of(widget);
    f->Tone = tone;
    f->Apply();
}

void SetFieldLooksInactive(QWidget* field, bool inactive)
{
    TPaletteFollower* f = TPaletteFollower::Of(field);
    f->Inactive = inactive;
    f->Apply();
}

void SetPaperLook(QWidget* area)
{
    QPalette pal = area->palette();
    for (QPalette::ColorGroup g : kGroups) {
        const QColor text = g == QPalette::Disabled ? QColor(0x6e, 0x6e, 0x6e) : QColor(Qt::black);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase})
            pal.setColor(g, role, Qt::white);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            pal.setColor(g, role, text);
    }
    area->setPalette(pal);
}

QColor OutlineColour(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    // The shade the common styles draw (Fusion: the window colour 40 % darker), made stronger
    // where it does not stand out from the window.
    const QColor shade = IsDarkPalette(palette) ? window.lighter(160) : window.darker(140);
    // Also against the panes a little lighter than the window that a dark palette's styles draw
    // (Fusion's tab page: the button colour about 25 % lighter).
    const QColor outline = Readable(shade, window, kOutlineRatio);
    return IsDarkPalette(palette)
               ? Readable(outline, palette.color(QPalette::Button).lighter(130), kOutlineRatio)
               : outline;
}

void InstallReadableControls(QApplication& app)
{
    if (dynamic_cast<TReadableControlsStyle*>(app.style()))
        return;
    QStyle* base = QStyleFactory::create(app.style()->name());
    QApplication::setStyle(new TReadableControlsStyle(base));
    app.installEventFilter(new TReadableControlsFilter(&app));
}

} // namespace riz
