/*
 * Logo page of the SMS area. It draws a phone whose display carries the chosen logo, and shows the
 * logo's name and radio buttons for the kind to send it as. ChooseLogo runs the logo catalog; on a
 * choice it sets the send option to logo, shows this page and refreshes the picture and the send
 * options. Cancel returns to a plain text message. PrepareSend and Restore link the page to the
 * send flow by reading or setting the radio buttons and the host's message text. All calls to the
 * SMS page go through TSmsPageHost.
 */
#include "media/logopage.h"

#include "data/datamodulesms.h"
#include "media/catalogpictures.h"
#include "media/formlogocategory.h"
#include "platform/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace riz {
namespace {

// The logo label sits at 20 / 27 with size 72 x 14, inside the display rectangle drawn at 16 / 21,
// 80 x 30, in PhonePicture.
constexpr QPoint kLogoPosition(20, 27);
constexpr QSize kLogoSize(72, 14);

} // namespace

QPixmap PhonePicture()
{
    QPixmap pixmap(112, 88);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The upper half of a phone: the case, the earpiece, the display in its frame, two keys.
    QLinearGradient shell(0, 0, 112, 0);
    shell.setColorAt(0, QColor(0x2a, 0x34, 0x44));
    shell.setColorAt(0.5, QColor(0x4a, 0x58, 0x70));
    shell.setColorAt(1, QColor(0x2a, 0x34, 0x44));
    QPainterPath body;
    // The body is 101 pixels tall, more than the 88-pixel pixmap, so its lower rounded corners
    // fall outside and only the upper half shows.
    body.addRoundedRect(QRectF(2, 1, 108, 100), 22, 22);
    p.setPen(QPen(QColor(0x18, 0x1e, 0x28), 1.5));
    p.setBrush(shell);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x12, 0x16, 0x1e));
    p.drawRoundedRect(QRectF(44, 8, 24, 4), 2, 2);
    p.setBrush(QColor(0x1a, 0x20, 0x2a));
    p.drawRoundedRect(QRectF(12, 17, 88, 38), 5, 5);
    p.setBrush(QColor(0xa8, 0xc0, 0x8c));
    // The light display, which ImageLogo partly covers.
    p.drawRect(QRectF(16, 21, 80, 30));
    p.setBrush(QColor(0x6c, 0x7c, 0x94));
    p.drawRoundedRect(QRectF(18, 62, 24, 9), 4, 4);
    p.drawRoundedRect(QRectF(70, 62, 24, 9), 4, 4);
    p.setBrush(QColor(0x8a, 0x98, 0xb0));
    p.drawEllipse(QRectF(47, 60, 18, 18));
    return pixmap;
}

TLogoPage::TLogoPage(TSmsPageHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    ImagePhone = new QLabel(this);
    ImagePhone->setObjectName(QStringLiteral("ImagePhone"));
    ImagePhone->setPixmap(PhonePicture());
    ImagePhone->setFixedSize(112, 88);
    // As a child of ImagePhone, the label's geometry is relative to the phone picture, so it lies
    // over the display.
    ImageLogo = new QLabel(ImagePhone);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setGeometry(QRect(kLogoPosition, kLogoSize));
    // A translucent background lets the display show through where TransparentByCorner made the
    // logo transparent.
    ImageLogo->setAttribute(Qt::WA_TranslucentBackground);

    auto* caption = new QLabel(QStringLiteral("Logo:"), this);
    LLogoName = new QLabel(this);
    LLogoName->setObjectName(QStringLiteral("LLogoName"));
    QFont bold = LLogoName->font();
    bold.setBold(true);
    LLogoName->setFont(bold);
    auto* sendAs = new QLabel(QStringLiteral("Logo versenden als:"), this);
    RBOperatorLogo = new QRadioButton(QStringLiteral("Betreiberlogo"), this);
    RBGroupGraphic = new QRadioButton(QStringLiteral("Gruppengrafik"), this);
    RBOperatorLogo->setChecked(true);
    BtnOtherLogo = new QPushButton(QStringLiteral("Anderes Logo auswählen"), this);
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen / Zurück zum SMS-Versand"), this);

    // The page fills the SMS page's stack, 350 x 226 pixels.
    auto* choice = new QGridLayout();
    choice->setHorizontalSpacing(6);
    choice->setVerticalSpacing(4);
    choice->addWidget(caption, 0, 0);
    choice->addWidget(LLogoName, 0, 1);
    choice->addWidget(sendAs, 1, 0, 1, 2);
    choice->addWidget(RBOperatorLogo, 2, 0, 1, 2);
    choice->addWidget(RBGroupGraphic, 3, 0, 1, 2);
    choice->setColumnStretch(1, 1);
    choice->setRowStretch(4, 1);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    top->addWidget(ImagePhone, 0, Qt::AlignTop);
    top->addLayout(choice, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addSpacing(10);
    for (QPushButton* button : {BtnOtherLogo, BtnCancel}) {
        auto* row = new QHBoxLayout();
        row->addWidget(button);
        row->addStretch();
        layout->addLayout(row);
    }
    layout->addStretch();

    connect(BtnOtherLogo, &QPushButton::clicked, this, [this] { ChooseLogo(); });
    connect(BtnCancel, &QPushButton::clicked, this, &TLogoPage::Cancel);
}

bool TLogoPage::ChooseLogo()
{
    // The category dialog is made anew for each choice; with the window as parent, it centres over
    // that window.
    TFormLogoCategory form(TCatalogMode::Logo, window());
    if (form.Run() != QDialog::Accepted)
        return false;
    // Only an accepted catalog changes the send option; after a cancel the option, the page and
    // the selection stay as they were.
    DataModuleSMS->SendOption = "logo";
    m_host.ShowSmsPage("logo");
    ShowLogo();
    SetSendOptions();
    return true;
}

void TLogoPage::ShowLogo()
{
    LLogoName->setText(ToQString(LogoDisplayName()));
    ShowPreview();
}

void TLogoPage::ShowPreview()
{
    // The bytes pass through the shared temporary picture file. Empty or unreadable data clears
    // the label, so no earlier logo remains on the display.
    const QPixmap picture = LoadCatalogPicture(LogoPictureData());
    if (picture.isNull())
        ImageLogo->clear();
    else
        ImageLogo->setPixmap(TransparentByCorner(picture));
}

void TLogoPage::SetSendOptions()
{
    // The options follow the current send option and whether "Kostenlose SMS" is checked.
    m_host.ApplySendOptions(SendOptionsFor(DataModuleSMS->SendOption, m_host.FreeSmsChecked()));
}

void TLogoPage::Cancel()
{
    // The page switches first; then the selection is dropped, the message emptied and the send
    // options set directly instead of derived from a selection.
    m_host.ShowSmsPage("sms");
    CancelMediaSelection();
    m_host.SetMessageText(std::string());
    m_host.ApplySendOptions(TSendOptions{true, false, true});
}

std::string TLogoPage::PrepareSend()
{
    // A checked "Betreiberlogo" passes true, "Gruppengrafik" false. An empty result, as for a text
    // message, leaves the message field untouched.
    const std::string text = PrepareMediaSend(RBOperatorLogo->isChecked());
    if (!text.empty())
        m_host.SetMessageText(text);
    return text;
}

void TLogoPage::Restore()
{
    const TMediaRestore restore = RestoreMediaSelection();
    // Only a restored logo shows this page and sets its kind; other selections leave the shown
    // page as it is, while the send options below are set in every case.
    if (restore.ShowLogoPage) {
        m_host.ShowSmsPage("logo");
        ShowLogo();
        (restore.OperatorLogo ? RBOperatorLogo : RBGroupGraphic)->setChecked(true);
    }
    SetSendOptions();
}

} // namespace riz
