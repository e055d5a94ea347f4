#include "widgets/dialogstyle.h"

#include "widgets/dialogfont.h"
#include "widgets/formimages.h"
#include "widgets/orvobanner.h"
#include "widgets/themecolours.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace riz {
namespace {
int g_dialogPoints = 8;
} // namespace

QFont ProgramFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

int DialogPointSize()
{
    return g_dialogPoints;
}

void SetDialogPointSize(int points)
{
    g_dialogPoints = points;
}

// Keeps a dialog at least as high as its layout needs at its width. Qt gives a window the
// minimum of its layout, which for word-wrapped texts is the height at some width of Qt's
// choosing, not at the window's own: a dialog wider or narrower than that (the 640 pixels of
// the logo strip, another scale, a larger font) got too little height, and its controls were
// squeezed over each other. A dialog of a fixed height is left as it is.
class TDialogHeightFit final : public QObject
{
public:
    static constexpr const char* kName = "riz_dialog_height_fit";

    explicit TDialogHeightFit(QWidget* dialog) : QObject(dialog), m_dialog(dialog)
    {
        setObjectName(QLatin1String(kName));
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a dialog that is shown or being shown: measuring the texts loads the fonts and
        // their shaping, which a dialog made at the start and never shown (the tray's) must
        // not cost.
        if (watched == m_dialog &&
            (event->type() == QEvent::Show ||
             ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) &&
              m_dialog->isVisible())))
            Fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        QLayout* layout = m_dialog->layout();
        if (!layout || !layout->hasHeightForWidth() ||
            m_dialog->minimumHeight() == m_dialog->maximumHeight())
            return;
        const int need = layout->totalHeightForWidth(m_dialog->width());
        if (need <= m_dialog->minimumHeight())
            return;
        m_dialog->setMinimumHeight(need);
        if (m_dialog->height() < need)
            m_dialog->resize(m_dialog->width(), need);
    }

    QWidget* m_dialog;
};

void CentreOverParent(QWidget& window)
{
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (parent && !parent->isVisible())
        parent = nullptr;
    const QScreen* screen = parent ? parent->screen() : window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect place(QPoint(0, 0), window.frameGeometry().size().expandedTo(window.size()));
    place.moveCenter(parent ? parent->frameGeometry().center() : area.center());
    if (place.right() > area.right())
        place.moveRight(area.right());
    if (place.bottom() > area.bottom())
        place.moveBottom(area.bottom());
    if (place.left() < area.left())
        place.moveLeft(area.left());
    if (place.top() < area.top())
        place.moveTop(area.top());
    window.move(place.topLeft());
}

void FitFieldWidth(QLineEdit* edit, int digits)
{
    // At least the field's own minimum; the digits with the frame and the margins (a dozen
    // pixels) besides.
    const QFontMetrics fm(edit->font());
    const int need = std::max(edit->minimumSizeHint().width(),
                              fm.horizontalAdvance(QString(digits, QLatin1Char('0'))) + 12);
    if (edit->maximumWidth() < need)
        edit->setFixedWidth(need);
}

int CaptionWidth(const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarButtons;
}

void ApplyDialogStyle(QWidget* dialog, TOrvoBanner* banner)
{
    // The sand background on a light desktop, a dark variant on a dark one, with every other
    // colour from the desktop: the texts, fields and selections then belong to the background.
    FollowDialogPalette(dialog);
    dialog->setAutoFillBackground(true);
    QFont font = ProgramFont();
    font.setPointSize(g_dialogPoints);
    dialog->setFont(font);
    if (!dialog->findChild<QObject*>(QLatin1String(TDialogHeightFit::kName),
                                     Qt::FindDirectChildrenOnly))
        new TDialogHeightFit(dialog);
    if (banner && FormImages())
        banner->SetPicturePointer(&FormImages()->ImageLogo());
}

QVBoxLayout* SetUpBannerDialog(QDialog* dialog, const QString& caption)
{
    dialog->setWindowTitle(caption);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* banner = new TOrvoBanner(dialog);
    layout->addWidget(banner);
    ApplyDialogStyle(dialog, banner);
    return layout;
}

TProgressControls SetUpProgressDialog(QDialog* dialog, const QString& caption,
                                      const QString& heading, const QString& countCaption)
{
    QVBoxLayout* layout = SetUpBannerDialog(dialog, caption);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 6, 12, 8);
    TProgressControls c;
    c.Heading = new QLabel(heading, dialog);
    body->addWidget(c.Heading);
    c.Bar = new QProgressBar(dialog);
    c.Bar->setTextVisible(false);
    c.Bar->setRange(0, 1);
    c.Bar->setValue(0);
    body->addWidget(c.Bar);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(countCaption, dialog));
    c.Count = new QLabel(dialog);
    row->addWidget(c.Count);
    row->addStretch();
    c.Cancel = new QPushButton(QStringLiteral("Abbruch"), dialog);
    row->addWidget(c.Cancel);
    body->addLayout(row);
    layout->addLayout(body);
    return c;
}

} // namespace riz
