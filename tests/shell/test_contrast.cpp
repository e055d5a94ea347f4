// Every window of the program readable on a light, a dark and a high contrast desktop palette.
// Each entry of the shared window list (tests/support/allwindows.h) is opened offscreen on the
// light palette, with the program's control look installed as riz-avivaze installs it; while it
// is open the desktop's palette changes to dark and then to high contrast, as a desktop that
// turns dark in the evening does. On each palette the window is rendered and measured from its
// pixels:
//   - every visible text (labels, buttons, fields, lists, tabs, headers) against the background
//     it is drawn on: at least 4.5:1 (WCAG 2.1 AA);
//   - the outline of every field and button against the window around it: at least 3:1.
// The text colour is the pixel of the text's area that stands out most from the area's most
// common colour (its background). Disabled controls are left out, as WCAG leaves them out.
// Each window's lowest contrasts and the counts per palette are printed.
// RIZ_CONTRAST_SHOTS=DIR also saves each window's picture on each palette.
#include "tests/support/allwindows.h"
#include "tests/support/guiapp.h"
#include "widgets/accessiblewindows.h"
#include "widgets/themecolours.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace riz::test {
namespace {

constexpr double kTextMinimum = 4.5;
constexpr double kOutlineMinimum = 3.0;

struct TNamedPalette
{
    std::string Name;
    QPalette Palette;
};

QPalette MakePalette(const QColor& window, const QColor& text, const QColor& base,
                     const QColor& button, const QColor& highlight, const QColor& highlightedText,
                     const QColor& link, const QColor& disabledText)
{
    QPalette p(button, window);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor t = g == QPalette::Disabled ? disabledText : text;
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, t);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase,
                   base.lightness() < 128 ? base.lighter(115) : base.darker(105));
        p.setColor(g, QPalette::Text, t);
        p.setColor(g, QPalette::Button, button);
        p.setColor(g, QPalette::ButtonText, t);
        p.setColor(g, QPalette::Highlight, highlight);
        p.setColor(g, QPalette::HighlightedText, highlightedText);
        p.setColor(g, QPalette::Link, link);
        p.setColor(g, QPalette::LinkVisited, link);
        p.setColor(g, QPalette::ToolTipBase, window);
        p.setColor(g, QPalette::ToolTipText, text);
        p.setColor(g, QPalette::PlaceholderText, disabledText);
    }
    return p;
}

// The light palette of Qt's own style; a dark one as KDE's Breeze Dark (and qt6ct's dark
// schemes) give it; and a high contrast one: white and yellow on black.
std::vector<TNamedPalette> Palettes()
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return {
        {"light", fusion->standardPalette()},
        {"dark",
         MakePalette(QColor(0x31, 0x36, 0x3b), QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29),
                     QColor(0x31, 0x36, 0x3b), QColor(0x3d, 0xae, 0xe9), QColor(0xef, 0xf0, 0xf1),
                     QColor(0x1d, 0x99, 0xf3), QColor(0x6e, 0x71, 0x73))},
        {"high contrast",
         MakePalette(Qt::black, Qt::white, Qt::black, Qt::black, QColor(0x1a, 0xeb, 0xff),
                     Qt::black, QColor(0xff, 0xff, 0x00), QColor(0x3f, 0xf2, 0x3f))},
    };
}

// WCAG 2.1 relative luminance and contrast ratio, worked out here rather than taken from the
// program, which uses them to choose its colours.
double Luminance(QRgb c)
{
    static const std::vector<double> linear = [] {
        std::vector<double> t(256);
        for (int v = 0; v < 256; ++v) {
            const double s = v / 255.0;
            t[v] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    auto channel = [](int v) { return linear[v]; };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb MostCommon(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// The text's contrast in an area: its most common colour is the background, the pixel that
// stands out most from it is the text's colour.
double TextContrast(const QImage& image, const QRect& area)
{
    const QRgb background = MostCommon(image, area);
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, Contrast(image.pixel(x, y), background));
    return best;
}

// The outline's contrast: the most common colour just outside the control against the
// strongest of the first pixels inside each side, at each point of the middle half of the side;
// the weakest side counts (the median of its points, so that a stray pixel does not).
double OutlineContrast(const QImage& image, const QRect& r, const std::vector<QRect>& others,
                       std::string* detail = nullptr)
{
    // The ring's pixels that belong to a control beside it (buttons stacked without a gap) are
    // not the window around it.
    auto outsideAt = [&](int x, int y) {
        if (!image.rect().contains(x, y))
            return false;
        for (const QRect& o : others)
            if (o.contains(x, y))
                return false;
        return true;
    };
    QHash<QRgb, int> around;
    for (int d = 1; d <= 2; ++d) {
        const QRect ring = r.adjusted(-d, -d, d, d);
        for (int x = ring.left(); x <= ring.right(); ++x)
            for (int y : {ring.top(), ring.bottom()})
                if (outsideAt(x, y))
                    ++around[image.pixel(x, y) | 0xff000000u];
        for (int y = ring.top(); y <= ring.bottom(); ++y)
            for (int x : {ring.left(), ring.right()})
                if (outsideAt(x, y))
                    ++around[image.pixel(x, y) | 0xff000000u];
    }
    if (around.isEmpty())
        return 0;
    QRgb outside = 0;
    int most = -1;
    for (auto it = around.cbegin(); it != around.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            outside = it.key();
        }
    double weakest = 21;
    // Sides: top, bottom, left, right; a point steps along the side, depth steps inwards.
    for (int side = 0; side < 4; ++side) {
        const bool horizontal = side < 2;
        const int length = horizontal ? r.width() : r.height();
        std::vector<double> points;
        for (int along = length / 4; along < length - length / 4; ++along) {
            double strongest = 1;
            for (int depth = 0; depth < 4; ++depth) {
                int x = 0;
                int y = 0;
                if (horizontal) {
                    x = r.left() + along;
                    y = side == 0 ? r.top() + depth : r.bottom() - depth;
                } else {
                    y = r.top() + along;
                    x = side == 2 ? r.left() + depth : r.right() - depth;
                }
                strongest = std::max(strongest, Contrast(image.pixel(x, y), outside));
            }
            points.push_back(strongest);
        }
        if (points.empty())
            continue;
        std::nth_element(points.begin(), points.begin() + points.size() / 2, points.end());
        weakest = std::min(weakest, points[points.size() / 2]);
        if (detail) {
            *detail += " " + std::to_string(points[points.size() / 2]);
        }
    }
    return weakest;
}

struct TSample
{
    const QWidget* Widget;
    QRect Area; // in the widget
    std::string Text;
};

std::string Utf8(const QString& s)
{
    QString one = s.simplified();
    if (one.size() > 40)
        one = one.left(37) + QStringLiteral("...");
    return one.toStdString();
}

std::string Plain(const QString& label)
{
    QString text = label;
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return Utf8(text.remove(QLatin1Char('&')));
}

// The texts a widget draws, each with the area it is drawn in.
void TextsOf(const QWidget* w, std::vector<TSample>& out)
{
    const QRect all = w->rect();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (!label->text().trimmed().isEmpty() && label->pixmap().isNull())
            out.push_back({w, label->contentsRect(), Plain(label->text())});
    } else if (auto* box = qobject_cast<const QCheckBox*>(w)) {
        const int skip = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                         w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        if (!box->text().isEmpty())
            out.push_back({w, all.adjusted(skip, 0, 0, 0), Plain(box->text())});
    } else if (auto* radio = qobject_cast<const QRadioButton*>(w)) {
        const int skip = w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                         w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
        if (!radio->text().isEmpty())
            out.push_back({w, all.adjusted(skip, 0, 0, 0), Plain(radio->text())});
    } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (!button->text().isEmpty() && button->icon().isNull())
            out.push_back({w, all.adjusted(3, 3, -3, -3), Plain(button->text())});
    } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        if (!edit->text().isEmpty())
            out.push_back({w, all.adjusted(3, 3, -3, -3), Utf8(edit->displayText())});
    } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        if (!combo->isEditable() && !combo->currentText().isEmpty() &&
            combo->itemIcon(combo->currentIndex()).isNull())
            out.push_back({w, all.adjusted(4, 3, -22, -3), Utf8(combo->currentText())});
    } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
        if (!group->title().isEmpty()) {
            const QFontMetrics fm(group->font());
            out.push_back(
                {w,
                 QRect(0, 0, std::min(w->width(), fm.horizontalAdvance(group->title()) + 24),
                       fm.height() + 2),
                 Plain(group->title())});
        }
    } else if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            QRect r = tabs->tabRect(i).adjusted(4, 3, -4, -3);
            if (!tabs->tabIcon(i).isNull())
                r.setLeft(r.left() + tabs->iconSize().width() + 4);
            if (!tabs->tabText(i).isEmpty() && r.isValid())
                out.push_back({w, r, Plain(tabs->tabText(i))});
        }
    } else if (auto* header = qobject_cast<const QHeaderView*>(w)) {
        if (!header->model())
            return;
        const int n = header->count();
        for (int s = 0; s < n; ++s) {
            if (header->isSectionHidden(s) || header->sectionSize(s) < 8)
                continue;
            const QString text = header->model()->headerData(s, header->orientation()).toString();
            if (text.isEmpty())
                continue;
            const int pos = header->sectionViewportPosition(s);
            QRect r = header->orientation() == Qt::Horizontal
                          ? QRect(pos, 0, header->sectionSize(s), header->height())
                          : QRect(0, pos, header->width(), header->sectionSize(s));
            r = r.adjusted(3, 3, -3, -3).intersected(header->viewport()->geometry());
            if (r.isValid())
                out.push_back({w, r, Utf8(text)});
        }
    } else if (auto* view = qobject_cast<const QAbstractItemView*>(w)) {
        const QAbstractItemModel* model = view->model();
        if (!model)
            return;
        const QRect shown = view->viewport()->rect();
        const auto* list = qobject_cast<const QListView*>(view);
        const bool iconMode = list && list->viewMode() == QListView::IconMode;
        QSize icon = view->iconSize();
        if (!icon.isValid())
            icon = QSize(16, 16);
        int taken = 0;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < model->rowCount(parent) && taken < 80; ++row) {
                for (int col = 0; col < model->columnCount(parent); ++col) {
                    const QModelIndex index = model->index(row, col, parent);
                    QRect r = view->visualRect(index).intersected(shown);
                    if (r.width() < 6 || r.height() < 6)
                        continue;
                    const QString text = index.data(Qt::DisplayRole).toString();
                    if (text.trimmed().isEmpty())
                        continue;
                    if (index.data(Qt::DecorationRole).isValid()) {
                        if (iconMode)
                            r.setTop(r.top() + icon.height() + 2);
                        else
                            r.setLeft(r.left() + icon.width() + 4);
                    }
                    r = r.adjusted(1, 1, -1, -1);
                    if (!r.isValid())
                        continue;
                    r.translate(view->viewport()->pos());
                    out.push_back({w, r, Utf8(text)});
                    ++taken;
                }
                if (model->hasChildren(model->index(row, 0, parent)))
                    walk(model->index(row, 0, parent));
            }
        };
        walk(QModelIndex());
    } else if (auto* text = qobject_cast<const QTextEdit*>(w)) {
        if (!text->toPlainText().trimmed().isEmpty())
            out.push_back({w, text->viewport()->geometry().adjusted(2, 2, -2, -2),
                           Utf8(text->toPlainText())});
    } else if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) {
        if (!plain->toPlainText().trimmed().isEmpty())
            out.push_back({w, plain->viewport()->geometry().adjusted(2, 2, -2, -2),
                           Utf8(plain->toPlainText())});
    }
}

bool HasOutline(const QWidget* w)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->hasFrame() && !qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) &&
               !qobject_cast<const QComboBox*>(w->parentWidget());
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return !button->isFlat();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return spin->hasFrame();
    return qobject_cast<const QComboBox*>(w) != nullptr;
}

// The part of a widget's rectangle that the window shows, in the window's coordinates.
QRect ShownArea(const QWidget* w, const QRect& area, const QWidget& window)
{
    QRect r(w->mapTo(&window, area.topLeft()), area.size());
    for (const QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget())
        r = r.intersected(QRect(p->mapTo(&window, QPoint(0, 0)), p->size()));
    return r.intersected(window.rect());
}

struct TMeasure
{
    int Texts = 0;
    int Outlines = 0;
    double LowestText = 21;
    double LowestOutline = 21;
    std::vector<std::string> Problems;
};

TMeasure Measure(QWidget& window, const std::string& windowName)
{
    TMeasure m;
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double scale = image.width() / double(std::max(1, window.width()));
    auto toImage = [&](const QRect& r) {
        return QRect(int(std::floor(r.x() * scale)), int(std::floor(r.y() * scale)),
                     int(r.width() * scale), int(r.height() * scale))
            .intersected(image.rect());
    };
    std::vector<const QWidget*> widgets{&window};
    for (const QWidget* w : window.findChildren<QWidget*>())
        widgets.push_back(w);
    std::vector<QRect> outlined;
    for (const QWidget* w : widgets)
        if (w != &window && w->isVisible() && HasOutline(w))
            outlined.push_back(toImage(ShownArea(w, w->rect(), window)));
    for (const QWidget* w : widgets) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != &window)
            continue;
        std::vector<TSample> texts;
        TextsOf(w, texts);
        for (const TSample& s : texts) {
            const QRect area = toImage(ShownArea(w, s.Area, window));
            if (area.width() < 4 || area.height() < 4)
                continue;
            const double c = TextContrast(image, area);
            ++m.Texts;
            m.LowestText = std::min(m.LowestText, c);
            if (c < kTextMinimum) {
                char line[400];
                std::snprintf(line, sizeof line, "%s: text %.2f:1 %s \"%s\"", windowName.c_str(), c,
                              TypeName(*w).c_str(), s.Text.c_str());
                m.Problems.push_back(line);
            }
        }
        if (HasOutline(w)) {
            const QRect shown = ShownArea(w, w->rect(), window);
            if (shown.size() != w->size() || shown.width() < 8 || shown.height() < 8)
                continue;
            std::string detail;
            const QRect own = toImage(shown);
            std::vector<QRect> others;
            for (const QRect& o : outlined)
                if (o != own)
                    others.push_back(o);
            const double c = OutlineContrast(image, own, others, &detail);
            if (c <= 0)
                continue;
            ++m.Outlines;
            m.LowestOutline = std::min(m.LowestOutline, c);
            if (c < kOutlineMinimum) {
                char line[400];
                std::snprintf(line, sizeof line, "%s: outline %.2f:1 %s %s (sides%s)",
                              windowName.c_str(), c, TypeName(*w).c_str(),
                              w->objectName().toStdString().c_str(), detail.c_str());
                m.Problems.push_back(line);
            }
        }
    }
    return m;
}

// The palette change reaches the widgets as posted events; only those are delivered, not the
// windows' own timers (an import window would start looking for its sources).
void Settle()
{
    for (int i = 0; i < 3; ++i)
        for (QEvent::Type type : {QEvent::ApplicationPaletteChange, QEvent::PaletteChange,
                                  QEvent::PolishRequest, QEvent::Polish, QEvent::StyleChange})
            QCoreApplication::sendPostedEvents(nullptr, type);
}

QString ShotName(const std::string& entry, const std::string& palette)
{
    QString name = QString::fromStdString(entry + " " + palette).toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return name + QStringLiteral(".png");
}

class Contrast : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GuiApp();
        InstallWindowAccessibility(*qApp);
        InstallReadableControls(*qApp); // as riz-avivaze does
    }
    static void TearDownTestSuite() { QApplication::setPalette(Palettes()[0].Palette); }
};

struct TTotal
{
    int Windows = 0;
    int Texts = 0;
    int Outlines = 0;
    double LowestText = 21;
    double LowestOutline = 21;
    std::string LowestTextWindow;
    int Problems = 0;
    int WindowsWithProblems = 0;
};

// Opens every window on the first palette of the sequence, measures it on each palette in turn
// (the desktop's palette changing while it is open), prints each window's lowest contrasts and
// the totals under the label given, and fails for each text or outline below its minimum.
void CheckEveryWindow(const std::vector<TNamedPalette>& sequence, const std::string& label)
{
    const char* shots = std::getenv("RIZ_CONTRAST_SHOTS");
    if (shots)
        QDir().mkpath(QString::fromLocal8Bit(shots));
    std::map<std::string, TTotal> totals;
    std::vector<std::string> problems;
    QApplication::setPalette(sequence[0].Palette);
    Settle();
    TWindowWorld world;
    for (const TWindowEntry& entry : AllWindows()) {
        bool visited = false;
        try {
            entry.Open(world, [&](QWidget& window) {
                visited = true;
                std::string line;
                for (const TNamedPalette& p : sequence) {
                    QApplication::setPalette(p.Palette);
                    Settle();
                    const TMeasure m = Measure(window, entry.Name + " [" + p.Name + label + "]");
                    if (shots)
                        window.grab().save(QString::fromLocal8Bit(shots) + QLatin1Char('/') +
                                           ShotName(entry.Name, p.Name + label));
                    TTotal& t = totals[p.Name];
                    ++t.Windows;
                    t.Texts += m.Texts;
                    t.Outlines += m.Outlines;
                    if (m.LowestText < t.LowestText) {
                        t.LowestText = m.LowestText;
                        t.LowestTextWindow = entry.Name;
                    }
                    t.LowestOutline = std::min(t.LowestOutline, m.LowestOutline);
                    t.Problems += int(m.Problems.size());
                    t.WindowsWithProblems += m.Problems.empty() ? 0 : 1;
                    char part[120];
                    std::snprintf(part, sizeof part, "  %s %5.2f/%5.2f%s", p.Name.c_str(),
                                  m.LowestText, m.LowestOutline, m.Problems.empty() ? "" : " !");
                    line += part;
                    problems.insert(problems.end(), m.Problems.begin(), m.Problems.end());
                }
                std::printf("[ window   ] %-48s%s\n", entry.Name.c_str(), line.c_str());
                QApplication::setPalette(sequence[0].Palette);
                Settle();
            });
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.Name << ": " << e.what();
        }
        QApplication::setPalette(sequence[0].Palette);
        EXPECT_TRUE(visited) << entry.Name << " was not opened";
    }
    for (const std::string& p : problems)
        std::printf("[ problem  ] %s\n", p.c_str());
    for (const TNamedPalette& p : sequence) {
        const TTotal& t = totals[p.Name];
        std::printf("[ contrast ] %-28s %3d windows, %5d texts, %4d outlines; lowest text "
                    "%.2f:1 (%s), lowest outline %.2f:1; %d below (in %d windows)\n",
                    (p.Name + label).c_str(), t.Windows, t.Texts, t.Outlines, t.LowestText,
                    t.LowestTextWindow.c_str(), t.LowestOutline, t.Problems, t.WindowsWithProblems);
        EXPECT_GT(t.Texts, 0) << p.Name;
    }
    EXPECT_TRUE(problems.empty()) << problems.size()
                                  << " texts or outlines below the minimum (listed above)";
}

// Opened on a light desktop that turns dark, then high contrast, while the window is open.
TEST_F(Contrast, EveryWindowIsReadableOnLightDarkAndHighContrastPalettes)
{
    CheckEveryWindow(Palettes(), "");
}

// Opened on a desktop that is dark (or high contrast) from the start.
TEST_F(Contrast, EveryWindowMadeOnADarkDesktopIsReadable)
{
    const std::vector<TNamedPalette> all = Palettes();
    CheckEveryWindow({all[1]}, " from the start");
    CheckEveryWindow({all[2]}, " from the start");
}

} // namespace
} // namespace riz::test
