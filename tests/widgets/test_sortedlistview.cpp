/*
 * Checks the sorting list view at two levels. First, a table of text pairs goes through
 * ListViewCompareTexts, and only the sign of the result is checked. Second, a fixture view is
 * filled with rows, sorted by header clicks or SortByColumn, and read back one column at a time.
 * Each test sets the date column, its type, data columns, sorting off, or tips on the view before
 * adding rows or clicking. Clicks are sent as the header's sectionClicked signal, so the view is
 * shown only where tooltips or the accessible tree are read.
 */
#include "tests/support/guiapp.h"
#include "widgets/sortedlistview.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <gtest/gtest.h>

namespace riz {
namespace {

using DCT = TDateColumnType;

// One comparison case. The name field also becomes the gtest test name through the generator at
// the end of the instantiation, so each name must be unique and made only of letters, digits or
// underscores.
struct CompareCase
{
    const char* name;
    const char* text1;
    const char* text2;
    // When false, texts that look like dates still compare as plain text, as the
    // DateOutsideDateColumnIsText case shows.
    bool dateColumn;
    // Chooses how a date column reads its texts. With dctDateWithoutYear only day and month count.
    // With dctDateTime a time part counts. Under dctDate a time part turns the text back into
    // plain text.
    DCT type;
    bool descending;
    // The sign expected from the compare: -1, 0 or 1. Equal dates give 1 ascending and -1
    // descending, while texts that differ only in case give 0.
    int expected;
};

class CompareTexts : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareTexts, GivesTheSign)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(ListViewCompareTexts(QString::fromUtf8(c.text1), QString::fromUtf8(c.text2),
                                   c.dateColumn, c.type, c.descending),
              c.expected);
}

// An empty text sorts before any other text ascending and after it descending, and two empty texts
// give -1. An invalid date such as "30.02.2000" falls back to text, so its leading "3" against "1"
// gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTexts,
    ::testing::Values(
        CompareCase{"EmptyFirst", "", "Anna", false, DCT::dctDate, false, -1},
        // A birthday of an unknown year ("24.12.") comes after every known year.
        CompareCase{"UnknownYearAfterKnown", "24.12.", "05.03.2030", true, DCT::dctDate, false, 1},
        CompareCase{"UnknownYearsByDay", "05.03.", "24.12.", true, DCT::dctDate, false, -1},
        CompareCase{"KnownBeforeUnknownYear", "24.12.1970", "01.01.", true, DCT::dctDate, false,
                    -1},
        CompareCase{"EmptySecond", "Anna", "", false, DCT::dctDate, false, 1},
        CompareCase{"BothEmpty", "", "", false, DCT::dctDate, false, -1},
        CompareCase{"EmptyFirstDescending", "", "Anna", false, DCT::dctDate, true, 1},
        CompareCase{"EmptyInDateColumn", "", "01.01.2000", true, DCT::dctDate, false, -1},
        CompareCase{"TextIgnoresCase", "anna", "Berta", false, DCT::dctDate, false, -1},
        CompareCase{"TextSameButCase", "ANNA", "anna", false, DCT::dctDate, false, 0},
        CompareCase{"UmlautCollatesWithVowel", "Äpfel", "Birne", false, DCT::dctDate, false, -1},
        CompareCase{"TextDescending", "anna", "Berta", false, DCT::dctDate, true, 1},
        // As texts "02.01.2000" < "10.01.1999"; as dates it is the other way round.
        CompareCase{"DateByValue", "02.01.2000", "10.01.1999", true, DCT::dctDate, false, 1},
        CompareCase{"DateOutsideDateColumnIsText", "02.01.2000", "10.01.1999", false, DCT::dctDate,
                    false, -1},
        CompareCase{"DateDescending", "02.01.2000", "10.01.1999", true, DCT::dctDate, true, -1},
        CompareCase{"EqualDates", "01.01.2000", "01.01.2000", true, DCT::dctDate, false, 1},
        CompareCase{"EqualDatesDescending", "01.01.2000", "01.01.2000", true, DCT::dctDate, true,
                    -1},
        CompareCase{"NonDateComparesAsText", "Ostern", "01.04.2000", true, DCT::dctDate, false, 1},
        CompareCase{"NonDateFirstAsText", "02.01.2000", "bald", true, DCT::dctDate, false, -1},
        CompareCase{"InvalidDayIsText", "30.02.2000", "10.01.1999", true, DCT::dctDate, false, 1},
        // Birthdays: only day and month count; 29 February stays valid.
        CompareCase{"BirthdayLeapDayAfter28th", "29.02.1980", "28.02.1990", true,
                    DCT::dctDateWithoutYear, false, 1},
        CompareCase{"BirthdayLeapDayBefore1st", "29.02.1980", "01.03.1950", true,
                    DCT::dctDateWithoutYear, false, -1},
        CompareCase{"BirthdaySameDayOtherYear", "05.05.1970", "05.05.1980", true,
                    DCT::dctDateWithoutYear, false, 1},
        CompareCase{"BirthdaySameDayOtherYearSwapped", "05.05.1980", "05.05.1970", true,
                    DCT::dctDateWithoutYear, false, 1},
        CompareCase{"DateWithYearKeepsYear", "29.02.1980", "01.03.1950", true, DCT::dctDate, false,
                    1},
        // "9:30" sorts after "10:00" as text but before it as a time.
        CompareCase{"DateTimeByValue", "01.01.2000 9:30", "01.01.2000 10:00", true,
                    DCT::dctDateTime, false, -1},
        CompareCase{"DateTimeWithoutTime", "01.01.2000", "01.01.2000 00:01", true, DCT::dctDateTime,
                    false, -1},
        CompareCase{"TimeInPlainDateColumnIsText", "01.01.2000 9:30", "01.01.2000 10:00", true,
                    DCT::dctDate, false, 1}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

// Three named columns with no date column, until a test sets one.
class SortedListView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::GuiApp();
        view.setColumnCount(3);
        view.setHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Ort"), QStringLiteral("Geburtstag")});
    }

    void AddRow(const QString& name, const QString& city, const QString& birthday)
    {
        // The item is created with the view as its parent, so the view owns it, and the fixture
        // keeps no pointer to it.
        new QTreeWidgetItem(&view, QStringList{name, city, birthday});
    }

    // Reads the texts of the top-level rows in their current order after sorting, so tests compare
    // whole columns at once.
    QStringList Column(int column) const
    {
        QStringList out;
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            out << view.topLevelItem(i)->text(column);
        return out;
    }

    void ClickHeader(int column)
    {
        // The header's own signal, as a click on the section sends it.
        emit view.header()->sectionClicked(column);
    }

    TSortedListView view;
};

// Comparison ignores case, so "berta" sorts between Anna and Carl instead of after Carl.
TEST_F(SortedListView, HeaderClicksToggleOnlyOnTheSameColumn)
{
    AddRow(QStringLiteral("berta"), QStringLiteral("Köln"), QString());
    AddRow(QStringLiteral("Anna"), QStringLiteral("Berlin"), QString());
    AddRow(QStringLiteral("Carl"), QStringLiteral("Aachen"), QString());

    struct Step
    {
        int column;
        QStringList names;
        bool descending;
    };
    // The first click on a column sorts ascending, and a repeat click on the same column flips the
    // direction. Clicking another column starts ascending again: column 1 gives Aachen (Carl),
    // Berlin (Anna), Köln (berta).
    const std::vector<Step> steps = {
        {0, {"Anna", "berta", "Carl"}, false}, {0, {"Carl", "berta", "Anna"}, true},
        {0, {"Anna", "berta", "Carl"}, false}, {1, {"Carl", "Anna", "berta"}, false},
        {1, {"berta", "Anna", "Carl"}, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        ClickHeader(steps[i].column);
        EXPECT_EQ(Column(0), steps[i].names) << "after click " << i + 1;
        EXPECT_EQ(view.Descending(), steps[i].descending) << "after click " << i + 1;
        EXPECT_EQ(view.LastSortedColumn(), steps[i].column);
    }
}

TEST_F(SortedListView, BirthdaysSortByDayAndMonth)
{
    view.SetDateColumn(2);
    view.SetDateColumnType(TDateColumnType::dctDateWithoutYear);
    AddRow(QStringLiteral("Ede"), {}, QStringLiteral("01.03.1950"));
    AddRow(QStringLiteral("Fritz"), {}, QStringLiteral("29.02.1980"));
    AddRow(QStringLiteral("Gabi"), {}, QStringLiteral("28.02.1990"));
    AddRow(QStringLiteral("Hans"), {}, QStringLiteral("15.01.2001"));

    // Only day and month count, so 15.01 < 28.02 < 29.02 < 01.03. Fritz's leap day from 1980 lands
    // between Gabi's 1990 and Ede's 1950.
    view.SortByColumn(2);
    EXPECT_EQ(Column(2), QStringList({"15.01.2001", "28.02.1990", "29.02.1980", "01.03.1950"}));
    // A header click on the column SortByColumn chose sorts it descending.
    ClickHeader(2);
    EXPECT_EQ(Column(2), QStringList({"01.03.1950", "29.02.1980", "28.02.1990", "15.01.2001"}));
}

TEST_F(SortedListView, EmptyTextsFirstAscendingAndLastDescending)
{
    view.SetDateColumn(2);
    AddRow(QStringLiteral("A"), {}, QStringLiteral("03.03.2003"));
    AddRow(QStringLiteral("B"), {}, QString());
    AddRow(QStringLiteral("C"), {}, QStringLiteral("01.01.2001"));
    AddRow(QStringLiteral("D"), {}, QString());

    // The empty rows B and D come first and keep their insertion order. On the next click they go
    // last but are still B before D, not reversed.
    ClickHeader(2);
    EXPECT_EQ(Column(0), QStringList({"B", "D", "C", "A"}));
    ClickHeader(2);
    EXPECT_EQ(Column(0), QStringList({"A", "C", "B", "D"}));
}

TEST_F(SortedListView, EqualDatesAndTextsKeepTheirOrderBothWays)
{
    // Equal dates compare +1 whichever comes first, and descending negates that; the rows
    // must keep their order anyway, not turn round with each click.
    view.SetDateColumn(2);
    view.SetDateColumnType(TDateColumnType::dctDate);
    AddRow(QStringLiteral("A"), QStringLiteral("Ulm"), QStringLiteral("02.02.2002"));
    AddRow(QStringLiteral("B"), QStringLiteral("ulm"), QStringLiteral("01.01.2001"));
    AddRow(QStringLiteral("C"), QStringLiteral("Bonn"), QStringLiteral("02.02.2002"));
    AddRow(QStringLiteral("D"), QStringLiteral("ULM"), QStringLiteral("02.02.2002"));

    // B's 2001 comes first. A, C and D share 02.02.2002 and stay in insertion order, both here and
    // when the dates flip to the front on the next click.
    ClickHeader(2);
    EXPECT_EQ(Column(0), QStringList({"B", "A", "C", "D"}));
    ClickHeader(2);
    EXPECT_EQ(Column(0), QStringList({"A", "C", "D", "B"}));
    ClickHeader(2);
    EXPECT_EQ(Column(0), QStringList({"B", "A", "C", "D"}));
    // Texts equal without regard to case, in both directions.
    ClickHeader(1);
    // Bonn comes first ascending. The three spellings of Ulm keep the order they had from the date
    // sort, B, A, D.
    EXPECT_EQ(Column(0), QStringList({"C", "B", "A", "D"}));
    ClickHeader(1);
    // Descending puts the Ulm group first, still as B, A, D, and Bonn last.
    EXPECT_EQ(Column(0), QStringList({"B", "A", "D", "C"}));
}

TEST_F(SortedListView, SortingOffLeavesTheOrder)
{
    AddRow(QStringLiteral("b"), {}, {});
    AddRow(QStringLiteral("a"), {}, {});
    // With sorting off, a click leaves the insertion order unchanged, and the compare itself
    // reports 0 for the pair.
    view.SetSortOnColumnClick(false);
    ClickHeader(0);
    EXPECT_EQ(Column(0), QStringList({"b", "a"}));
    EXPECT_EQ(view.ListViewCompare(view.topLevelItem(0), view.topLevelItem(1)), 0);
}

TEST_F(SortedListView, InfoTipLeavesOutEmptyAndDataColumns)
{
    view.setColumnCount(4);
    view.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Ort"),
                          QStringLiteral("Geburtstag"), QStringLiteral("Mitglieder")});
    // Column 3 is marked as data, so it is left out of the tip even though its texts such as
    // "3;5;" are not empty.
    view.SetDataColumn(3);
    auto* full = new QTreeWidgetItem(&view, QStringList{"Anna", "Berlin", "01.02.1990", "3;5;"});
    auto* gap = new QTreeWidgetItem(&view, QStringList{"Berta", "", "02.03.1991", "7;"});
    auto* lastEmpty = new QTreeWidgetItem(&view, QStringList{"Carl", "Bonn", "", ""});

    // Each line of the tip is "header: text". Lines are joined by a newline with none after the
    // last, and an empty cell drops its whole line.
    EXPECT_EQ(view.ListViewInfoTip(full),
              QStringLiteral("Name: Anna\nOrt: Berlin\nGeburtstag: 01.02.1990"));
    EXPECT_EQ(view.ListViewInfoTip(gap), QStringLiteral("Name: Berta\nGeburtstag: 02.03.1991"));
    EXPECT_EQ(view.ListViewInfoTip(lastEmpty), QStringLiteral("Name: Carl\nOrt: Bonn"));
}

TEST_F(SortedListView, DataColumnsStayWithTheRowsButOutOfTheHeaderAndTheAccessibleTree)
{
    view.clear();
    view.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Ort"), QStringLiteral("Key"),
                          QStringLiteral("ID")});
    // Marking both trailing columns as data lowers the shown column count from 4 to 2, while each
    // item still holds its text at index 3.
    view.SetDataColumn(2);
    view.SetDataColumn(3);
    auto* anna = new QTreeWidgetItem(&view, QStringList{"Anna", "Berlin", "b", "7"});
    new QTreeWidgetItem(&view, QStringList{"Berta", "Bonn", "a", "8"});
    EXPECT_EQ(view.columnCount(), 2);
    EXPECT_EQ(anna->text(3), QStringLiteral("7"));
    // Sorting by a data column reads its texts.
    view.SortByColumn(2);
    EXPECT_EQ(Column(0), (QStringList{"Berta", "Anna"}));
    // The view is shown before querying its accessible interface, whose children are then filtered
    // to column header cells.
    view.show();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(tree);
    QStringList headers;
    for (int i = 0; i < tree->childCount(); ++i)
        if (tree->child(i)->role() == QAccessible::ColumnHeader)
            headers << tree->child(i)->text(QAccessible::Name);
    EXPECT_EQ(headers, (QStringList{"Name", "Ort"}));

    // A data column between shown ones is hidden.
    TSortedListView middle;
    middle.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Key"), QStringLiteral("Ort")});
    middle.SetDataColumn(1);
    // A data column with a shown column after it keeps the count at 3 and is hidden instead of
    // dropped.
    EXPECT_EQ(middle.columnCount(), 3);
    EXPECT_TRUE(middle.isColumnHidden(1));
}

TEST_F(SortedListView, HoverShowsTheTipOnlyWhenSwitchedOn)
{
    new QTreeWidgetItem(&view, QStringList{"Anna", "Berlin", ""});
    view.resize(400, 200);
    view.show();
    // The centre of the first row, in viewport coordinates, which is where the help event is sent.
    const QPoint pos = view.visualItemRect(view.topLevelItem(0)).center();

    for (bool on : {false, true}) {
        // Hiding the tip first keeps the previous round's tooltip from counting for this round.
        // With tips off, QToolTip::text() must stay empty.
        QToolTip::hideText();
        view.SetShowInfoTips(on);
        QHelpEvent event(QEvent::ToolTip, pos, view.viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(view.viewport(), &event);
        EXPECT_EQ(QToolTip::text(), on ? QStringLiteral("Name: Anna\nOrt: Berlin") : QString())
            << "tips " << (on ? "on" : "off");
    }
    // Leaves no tooltip up for the tests that follow in the same application.
    QToolTip::hideText();
}

} // namespace
} // namespace riz
