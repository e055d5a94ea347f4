/*
 * Makes a QLabel a link that keyboard and screen-reader users can use. The constructor makes it
 * focusable and colours its link. Enter, Space and the accessibility press action all go through
 * Activate, which emits linkActivated with the href read from the current text. The accessible
 * interface comes from a factory that the first label built installs for the whole application.
 * ColourLink always starts again from the stored m_html, so colouring never builds on an already
 * coloured copy.
 */
#include "widgets/linklabel.h"
#include "widgets/themecolours.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTextDocumentFragment>

namespace riz {
namespace {

// A link to a screen reader: its name, and "press" as its action.
class TAccessibleLinkLabel final : public QAccessibleWidget
{
public:
    // The Link role is what lets a screen reader announce the label as a link.
    explicit TAccessibleLinkLabel(TLinkLabel* label) : QAccessibleWidget(label, QAccessible::Link)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return Label()->SpokenText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            Label()->Activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the factory creates this interface only for TLinkLabel objects.
    TLinkLabel* Label() const { return static_cast<TLinkLabel*>(widget()); }
};

QAccessibleInterface* AccessibleLinkLabel(const QString& className, QObject* object)
{
    // Qt asks the factory about objects by their meta-object class name, namespace included.
    // Returning null leaves every other object to Qt's own interfaces.
    if (className == QLatin1String("riz::TLinkLabel") && object)
        return new TAccessibleLinkLabel(static_cast<TLinkLabel*>(object));
    return nullptr;
}

} // namespace

TLinkLabel::TLinkLabel(const QString& html, QWidget* parent) : QLabel(html, parent), m_html(html)
{
    // The static is initialised on the first construction only, so the factory is installed once
    // however many labels exist.
    static const bool factory = [] {
        QAccessible::installFactory(&AccessibleLinkLabel);
        return true;
    }();
    Q_UNUSED(factory);
    // The label takes the focus as a whole (Tab onto it, Tab away from it) and draws it; QLabel's
    // own keyboard links would keep Tab inside the label for a first press.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    ColourLink();
}

void TLinkLabel::ColourLink()
{
    // Taken from the current palette each time, so a theme change yields a new colour. Readable
    // gets the background and 4.8 with it.
    const QColor link =
        Readable(palette().color(QPalette::Link), palette().color(backgroundRole()), 4.8);
    QString html = m_html;
    // Each "<a " in the original gets one style attribute; since the stored HTML is never
    // coloured, styles never pile up.
    html.replace(QStringLiteral("<a "),
                 QStringLiteral("<a style=\"color:%1\" ").arg(link.name(QColor::HexRgb)));
    // A palette change that leaves the colour unchanged does not reset the text.
    if (html != text())
        setText(html);
}

void TLinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The base class handles the event first; the link is then recoloured from the new palette.
    if (event->type() == QEvent::PaletteChange)
        ColourLink();
}

void TLinkLabel::paintEvent(QPaintEvent* event)
{
    // The focus frame is painted after the label's own content, so it lies on top, around the
    // contents rectangle.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = contentsRect();
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

void TLinkLabel::Activate()
{
    // The first quoted href in the text is emitted; with no match the signal carries an empty
    // string.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    const QRegularExpressionMatch match = href.match(text());
    emit linkActivated(match.hasMatch() ? match.captured(1) : QString());
}

QString TLinkLabel::SpokenText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    // The HTML is stripped and whitespace collapsed, so a link around "Warum?" is read as just
    // "Warum?".
    return QTextDocumentFragment::fromHtml(text()).toPlainText().simplified();
}

void TLinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only a bare press or a keypad press activates; with Ctrl, Alt or Shift the key goes on
        // to QLabel.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            Activate();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

} // namespace riz
