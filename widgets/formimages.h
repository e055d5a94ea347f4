#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace riz {

// The shared pictures: the logo strip every dialog banner shows, the program icon and the
// tray icons. All are drawn by code; no picture files are needed. The program and tray icons
// are drawn at creation (the tray shows them at start); the logo and the tab icons carry text,
// whose first drawing loads the fonts, and are drawn when first asked for, which a program
// waiting in the tray never does.
class TFormImages final
{
public:
    static constexpr int kLogoWidth = 640;
    static constexpr int kLogoHeight = 42;

    TFormImages();

    const QPixmap& ImageLogo() const;
    QIcon AppIcon;
    QList<QIcon> TrayIcons; // 0 the normal icon, 1 the busy icon
    // The main window's tab icons: home, SMS, reminder, addresses, credits, help.
    const QList<QIcon>& PageIcons() const;

private:
    mutable QPixmap m_logo;
    mutable QList<QIcon> m_pageIcons;
};

// The global instance, created by the program entry after the data modules.
TFormImages* FormImages();
void SetFormImages(TFormImages* images);

} // namespace riz
