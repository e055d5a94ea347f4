/*
 * Checks the colour helpers and the dialog look against three desktop palettes: light (Fusion's
 * standard palette), dark, and pure black and white. ContrastRatio must give 1 for equal colours
 * and 21 for black on white. Readable must reach the asked ratio, and must return the wanted
 * colour unchanged whenever it already reads. DialogPalette must keep the sand window only on a
 * light desktop, and on the others follow the desktop's lightness with readable text, links and
 * outlines. A shown dialog must re-tone its window, labels, field and list each time the
 * application palette changes, and a dialog built on a dark desktop must start dark.
 */
#include "tests/support/guiapp.h"
#include "widgets/dialogstyle.h"
#include "widgets/themecolours.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace riz {
namespace {

// The window colour DialogPalette keeps on a light desktop; the test cases also use it as a
// background that navy text reads on but white and grey text do not.
const QColor kSand(0xf1, 0xed, 0xe5);

// A fresh Fusion style gives the same light palette whatever style the platform runs;
// standardPalette returns a copy, so the style can be deleted when the function returns.
QPalette LightDesktop()
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// Sets every role the tests read in the active, inactive and disabled groups alike, so a widget
// reads the same colour in whichever group it is.
QPalette Desktop(const QColor& window, const QColor& text, const QColor& base)
{
    QPalette p(window, window);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::Button, window);
        p.setColor(g, QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    }
    return p;
}

QPalette DarkDesktop()
{
    return Desktop(QColor(0x31, 0x36, 0x3b), QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29));
}

QPalette HighContrastDesktop()
{
    return Desktop(Qt::black, Qt::white, Qt::black);
}

// SetUp and TearDown both restore the light palette, so a test that switches to a dark desktop
// cannot leak into the next one.
class ThemeColours : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::GuiApp();
        QApplication::setPalette(LightDesktop());
    }
    void TearDown() override { QApplication::setPalette(LightDesktop()); }
};

TEST_F(ThemeColours, ContrastAndReadableColours)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::white), 1.0, 0.001);
    EXPECT_NEAR(ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    // Kept says whether Readable should return Wanted as it is, rather than a changed colour.
    struct Case
    {
        QColor Wanted;
        QColor Background;
        double Ratio;
        bool Kept;
    };
    const Case cases[] = {
        {QColor(0x00, 0x00, 0x80), kSand, 4.5, true},                     // navy on sand reads
        {QColor(0x00, 0x00, 0x80), QColor(0x3c, 0x37, 0x2f), 4.5, false}, // not on dark
        {QColor(0xc0, 0x00, 0x00), Qt::black, 4.5, false},
        {Qt::white, kSand, 4.5, false}, // the fault: white text on the sand
        {QColor(0x80, 0x80, 0x80), kSand, 4.5, false},
        {Qt::white, Qt::white, 3.0, false},
    };
    // Each result must reach the ratio in every case; Kept then shows whether a change was needed.
    // Navy on sand stays, while white on white at ratio 3 must change.
    for (const Case& c : cases) {
        const QColor got = Readable(c.Wanted, c.Background, c.Ratio);
        EXPECT_GE(ContrastRatio(got, c.Background), c.Ratio) << c.Wanted.name().toStdString();
        EXPECT_EQ(got == c.Wanted, c.Kept) << c.Wanted.name().toStdString();
    }
}

// On the dark desktops the window may move at most 0.02 in lightness from the desktop's. Text and
// links must reach 4.5 against it, and the outline must reach 3.0.
TEST_F(ThemeColours, DialogPaletteKeepsTheSandOnALightDesktopAndDarkensOnADarkOne)
{
    const QPalette light = DialogPalette(LightDesktop());
    EXPECT_EQ(light.color(QPalette::Window), kSand);
    EXPECT_EQ(light.color(QPalette::WindowText), LightDesktop().color(QPalette::WindowText));

    for (const QPalette& desktop : {DarkDesktop(), HighContrastDesktop()}) {
        const QPalette dark = DialogPalette(desktop);
        const QColor window = dark.color(QPalette::Window);
        EXPECT_TRUE(IsDarkPalette(dark));
        EXPECT_NEAR(window.lightnessF(), desktop.color(QPalette::Window).lightnessF(), 0.02);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Link})
            EXPECT_GE(ContrastRatio(dark.color(role), window), 4.5) << int(role);
        EXPECT_GE(ContrastRatio(OutlineColour(dark), window), 3.0);
    }
    // Comparing rgb() compares the values alone, whatever colour spec each QColor holds.
    EXPECT_EQ(DialogPalette(HighContrastDesktop()).color(QPalette::Window).rgb(),
              QColor(Qt::black).rgb());
    EXPECT_GE(ContrastRatio(OutlineColour(light), kSand), 3.0);
}

// A dialog with the shared look, a toned heading, a field shown as taking no input and a list
// with a toned text, through a desktop that turns dark, high contrast and light again.
TEST_F(ThemeColours, AStyledDialogAndItsColoursFollowTheDesktopPaletteWhileOpen)
{
    QDialog dialog;
    auto* layout = SetUpBannerDialog(&dialog, QStringLiteral("Probe"));
    auto* heading = new QLabel(QStringLiteral("Überschrift"), &dialog);
    auto* warning = new QLabel(QStringLiteral("Achtung"), &dialog);
    auto* field = new QLineEdit(QStringLiteral("123"), &dialog);
    auto* list = new QListWidget(&dialog);
    list->addItem(QStringLiteral("Logos"));
    for (QWidget* w : std::initializer_list<QWidget*>{heading, warning, field, list})
        layout->addWidget(w);
    SetTextTone(heading, TTextTone::Heading);
    SetTextTone(warning, TTextTone::Warning);
    SetTextTone(list, TTextTone::Heading);
    SetFieldLooksInactive(field, true);
    dialog.show();

    // processEvents delivers the palette change to the open dialog before its colours are read.
    auto check = [&](const QPalette& desktop, const char* name) {
        QApplication::setPalette(desktop);
        QApplication::processEvents();
        const QColor window = DialogWindowColour(desktop);
        EXPECT_EQ(dialog.palette().color(QPalette::Window), window) << name;
        for (QLabel* label : {heading, warning})
            EXPECT_GE(ContrastRatio(label->palette().color(QPalette::WindowText), window), 4.5)
                << name << " " << label->text().toStdString();
        EXPECT_GE(ContrastRatio(dialog.palette().color(QPalette::WindowText), window), 4.5) << name;
        // A field that takes no input gets the window colour as its base, so it sits flat on the
        // dialog.
        EXPECT_EQ(field->palette().color(QPalette::Base), window) << name;
        EXPECT_GE(ContrastRatio(list->palette().color(QPalette::Text),
                                list->palette().color(QPalette::Base)),
                  4.5)
            << name;
        // The list keeps the desktop's base, so its toned text is checked against that base and
        // not against the window.
        EXPECT_EQ(list->palette().color(QPalette::Base), desktop.color(QPalette::Base)) << name;
    };
    check(LightDesktop(), "light");
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0x80));
    check(DarkDesktop(), "dark");
    check(HighContrastDesktop(), "high contrast");
    // Going back to light must restore the navy heading, so the tone has to be worked out from
    // each new desktop and not from the darkened colour.
    check(LightDesktop(), "light again");
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0x80));

    // The field takes input again: the desktop's field colour, also after a change.
    SetFieldLooksInactive(field, false);
    EXPECT_EQ(field->palette().color(QPalette::Base), LightDesktop().color(QPalette::Base));
    QApplication::setPalette(DarkDesktop());
    QApplication::processEvents();
    EXPECT_EQ(field->palette().color(QPalette::Base), DarkDesktop().color(QPalette::Base));
}

// A dialog made while the desktop is dark is dark from the start.
TEST_F(ThemeColours, ADialogMadeOnADarkDesktopIsDarkFromTheStart)
{
    // The dark palette is set before the dialog exists, so any colour the dialog has can only come
    // from its construction.
    QApplication::setPalette(DarkDesktop());
    QDialog dialog;
    SetUpBannerDialog(&dialog, QStringLiteral("Probe"));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), DialogWindowColour(DarkDesktop()));
    EXPECT_NE(dialog.palette().color(QPalette::Window), kSand);
}

} // namespace
} // namespace riz
