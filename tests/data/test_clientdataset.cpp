/*
 * Tests an in-memory table of typed rows: fields found by name, the Append/Edit/Post/Cancel
 * states, cursor moves, filters, rows kept in order by one field, event hooks, calculated and
 * nested fields, a generation counter, and savepoints with rollback. Helpers build a seven-field
 * table, add a row in one call and list the NAME of each visible row by walking First/Next to Eof.
 * Several tests set a fast path against a plain pass, or run seeded pseudo-random steps on two
 * tables and compare the rows after each step. Rows are examined both through the cursor and
 * directly through Rows() and VisibleRow().
 */
#include "data/clientdataset.h"
#include "data/valueconv.h"

#include "platform/calendar.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace riz;

namespace {

// One field of each kind. NAME holds at most 10 bytes, which the conversion test relies on when it
// cuts a longer text.
TFieldDefs PeopleFields()
{
    return {IntField("ID"),        StrField("NAME", 10), MemoField("NOTE"), FloatField("SCORE"),
            DateTimeField("WHEN"), BoolField("FLAG"),    BlobField("DATA")};
}

// Append then Post; as the navigation test checks, the posted row becomes the current one.
void AddPerson(TClientDataSet& ds, int id, const std::string& name)
{
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(id);
    ds.FieldByName("NAME").SetAsString(name);
    ds.Post();
}

// This moves the cursor and leaves it at Eof. Only visible rows are listed, so rows a filter hides
// are missing.
std::vector<std::string> VisibleNames(TClientDataSet& ds)
{
    std::vector<std::string> names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names.push_back(ds.FieldByName("NAME").AsString());
    return names;
}

TEST(ClientDataSet, TypedFieldsNullsAndConversions)
{
    TClientDataSet ds("T");
    ds.FieldDefs = PeopleFields();
    ds.CreateDataSet();
    ds.Append();
    // A freshly appended row starts with every field null.
    EXPECT_TRUE(ds.FieldByName("SCORE").IsNull());
    ds.FieldByName("id").SetAsString(" 42 ");                // names ignore case; text to int
    ds.FieldByName("NAME").SetAsString("Hans-Peter Müller"); // cut at 10 bytes
    ds.FieldByName("NOTE").SetAsString(std::string(5000, 'x'));
    // A comma is read as the decimal sign.
    ds.FieldByName("SCORE").SetAsString("2,5");
    ds.FieldByName("WHEN").SetAsString("24.12.2001 18:30:00");
    // Any non-zero integer reads back as true.
    ds.FieldByName("FLAG").SetAsInteger(7);
    // The length 3 is given explicitly so the leading zero byte is kept; the blob must return all
    // three bytes.
    ds.FieldByName("DATA").SetAsString(std::string("\0\x01\xff", 3));
    ds.Post();

    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 42);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Hans-Peter");
    EXPECT_EQ(ds.FieldByName("NOTE").AsString().size(), 5000u);
    EXPECT_DOUBLE_EQ(ds.FieldByName("SCORE").AsFloat(), 2.5);
    // A float is printed back with the comma.
    EXPECT_EQ(ds.FieldByName("SCORE").AsString(), "2,5");
    EXPECT_EQ(ds.FieldByName("WHEN").AsString(), "24.12.2001 18:30:00");
    EXPECT_TRUE(ds.FieldByName("FLAG").AsBoolean());
    EXPECT_EQ(ds.FieldByName("DATA").AsString(), std::string("\0\x01\xff", 3));

    ds.Edit();
    // Text that is not a number raises a conversion error, and the row stays in edit mode for the
    // next steps.
    EXPECT_THROW(ds.FieldByName("ID").SetAsString("zwölf"), EConvertError);
    ds.FieldByName("SCORE").Clear();
    ds.Post();
    EXPECT_TRUE(ds.FieldByName("SCORE").IsNull());
    // A null float reads as 0.
    EXPECT_EQ(ds.FieldByName("SCORE").AsFloat(), 0.0);
    EXPECT_THROW(ds.FieldByName("NOPE"), EDatabaseError);
    EXPECT_THROW(ds.FieldByName("ID").SetAsInteger(1), EDatabaseError); // not in edit mode
}

TEST(ClientDataSet, EditCancelDeleteAndNavigation)
{
    TClientDataSet ds("T");
    ds.FieldDefs = PeopleFields();
    ds.CreateDataSet();
    for (int i = 1; i <= 4; ++i)
        AddPerson(ds, i, "P" + std::to_string(i));
    EXPECT_EQ(ds.RecNo(), 4); // the posted row is current

    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("changed");
    // Cancel discards the edit, so the stored name is shown again.
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "P2");

    ds.Append();
    ds.FieldByName("NAME").SetAsString("never");
    // Cancelling an append leaves no new row behind, so the count stays at 4.
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 4);

    ds.SetRecNo(2);
    ds.Delete(); // the next row becomes current
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "P3");
    ds.Last();
    ds.Delete(); // at the end the previous one does
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "P3");
    EXPECT_EQ(VisibleNames(ds), (std::vector<std::string>{"P1", "P3"}));

    // With the case-insensitive flag, "p1" finds "P1"; the field name is matched without regard to
    // case too.
    EXPECT_TRUE(ds.Locate("name", TValue(std::string("p1")), true));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
    // An exact comparison finds nothing.
    EXPECT_FALSE(ds.Locate("NAME", TValue(std::string("p3")), false));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1); // unchanged when nothing matches
}

// Every change of the rows or of which rows are visible moves the generation on, so a value
// worked out over the rows (the largest id of a table) knows when to look again; reading does
// not move it.
TEST(ClientDataSet, GenerationCountsEveryChangeOfTheRows)
{
    TClientDataSet ds("T");
    ds.FieldDefs = PeopleFields();
    ds.CreateDataSet();
    for (int i = 1; i <= 5; ++i)
        AddPerson(ds, i, "P" + std::to_string(i));
    // The "save point" step fills this in, and the "roll back" step uses it.
    TClientDataSet::TSavePoint point = 0;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    // The steps run in order and build on each other. For example, the rollback undoes the edit
    // and the delete made after the point.
    const Step steps[] = {
        {"read",
         [&] {
             // Reading and locating move the cursor but must not change the generation.
             VisibleNames(ds);
             ds.Locate("ID", TValue(std::int32_t(3)));
         },
         false},
        {"append", [&] { AddPerson(ds, 9, "neu"); }, true},
        {"save point", [&] { point = ds.SavePoint(); }, false},
        {"edit",
         [&] {
             ds.First();
             ds.Edit();
             ds.FieldByName("ID").SetAsInteger(7);
             ds.Post();
         },
         true},
        {"delete",
         [&] {
             ds.Last();
             ds.Delete();
         },
         true},
        {"roll back", [&] { ds.RollbackTo(point); }, true},
        {"filter", [&] { ds.SetFilter(FieldEquals("ID", 2)); }, true},
        {"filter off", [&] { ds.ClearFilter(); }, true},
        {"empty", [&] { ds.EmptyDataSet(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = ds.Generation();
        step.act();
        // Only whether the generation moved is checked, not by how much.
        EXPECT_EQ(ds.Generation() != before, step.changes);
    }
}

TEST(ClientDataSet, FilterHidesRowsAndFollowsPosts)
{
    TClientDataSet ds("T");
    ds.FieldDefs = PeopleFields();
    ds.CreateDataSet();
    // For i = 1..5 the ids are 1,0,1,0,1, so P1, P3 and P5 pass the filter ID = 1.
    for (int i = 1; i <= 5; ++i)
        AddPerson(ds, i % 2, "P" + std::to_string(i));
    ds.SetFilter(FieldEquals("ID", 1));
    // The filter's text is built from the field and the value.
    EXPECT_EQ(ds.Filter().Text, "ID = 1");
    EXPECT_EQ(VisibleNames(ds), (std::vector<std::string>{"P1", "P3", "P5"}));
    // The total counts every stored row, hidden ones included.
    EXPECT_EQ(ds.TotalRecordCount(), 5);

    AddPerson(ds, 0, "hidden"); // posted, but not shown
    AddPerson(ds, 1, "shown");
    EXPECT_EQ(VisibleNames(ds), (std::vector<std::string>{"P1", "P3", "P5", "shown"}));

    ds.First();
    ds.Edit();
    // After the edit the row no longer passes the filter and drops out of the view.
    ds.FieldByName("ID").SetAsInteger(0); // leaves the filter
    ds.Post();
    EXPECT_EQ(VisibleNames(ds), (std::vector<std::string>{"P3", "P5", "shown"}));

    ds.ClearFilter();
    // 5 rows plus 2 added makes 7, all visible without a filter.
    EXPECT_EQ(ds.RecordCount(), 7);
}

// A field filter's pass over all rows compares the cells in place; it must choose exactly the
// rows its row-by-row check accepts, nulls and other values included, and a field the table
// does not have still raises the unknown field's error.
TEST(ClientDataSet, FieldFilterPassChoosesWhatTheRowCheckAccepts)
{
    TClientDataSet ds("T");
    ds.FieldDefs = PeopleFields();
    ds.CreateDataSet();
    for (int i = 0; i < 40; ++i) {
        ds.Append();
        if (i % 5 != 0) // every fifth row leaves ID null
            ds.FieldByName("ID").SetAsInteger(i % 3 == 0 ? -2 : i % 3);
        ds.FieldByName("NAME").SetAsString("P" + std::to_string(i));
        ds.Post();
    }
    for (const int value : {-2, 0, 1, 2, 7}) {
        const TFilter fast = FieldEquals("ID", value);
        ds.SetFilter(TFilter{fast.Text, fast.Accept}); // the row-by-row check alone
        const std::vector<std::string> expected = VisibleNames(ds);
        ds.SetFilter(fast);
        // The value is streamed with the message to show which one failed.
        EXPECT_EQ(VisibleNames(ds), expected) << value;
        EXPECT_EQ(ds.Filter().Text, "ID = " + std::to_string(value));
    }
    EXPECT_EQ(VisibleNames(ds).size(), 0u); // 7: none
    ds.SetFilter(FieldEquals("ID", 1));
    // The ids of 1 are at i = 1,4,7,...,37, which is 13 rows. Taking away 10 and 25, whose ids are
    // null, leaves 11.
    EXPECT_EQ(ds.RecordCount(), 11);
    // The unknown field is reported when the filter is set.
    EXPECT_THROW(ds.SetFilter(FieldEquals("GONE", 1)), std::exception);
}

TEST(ClientDataSet, KeptOrderByIndexField)
{
    TClientDataSet ds("T");
    ds.FieldDefs = PeopleFields();
    // The index field is set before CreateDataSet.
    ds.SetIndexFieldName("NAME");
    ds.CreateDataSet();
    for (const char* n : {"Maria", "anton", "Zoe", "berta", "Anton"})
        AddPerson(ds, 0, n);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Anton"); // the posted row stays current
    // Letters compare without regard to case. The two spellings of Anton end with the capitalised
    // one first, even though it was added last.
    EXPECT_EQ(VisibleNames(ds),
              (std::vector<std::string>{"Anton", "anton", "berta", "Maria", "Zoe"}));

    ASSERT_TRUE(ds.Locate("NAME", TValue(std::string("Zoe"))));
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("Anna");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Anna");
    // The renamed row moves to the front and stays current, so RecNo becomes 1.
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(VisibleNames(ds),
              (std::vector<std::string>{"Anna", "Anton", "anton", "berta", "Maria"}));
}

TEST(ClientDataSet, HooksAndCalculatedFields)
{
    TClientDataSet ds("T");
    TFieldDef calc = StrField("UPPER", 10);
    // An InternalCalc field is not filled in by the user; OnCalcFields fills it.
    calc.InternalCalc = true;
    ds.FieldDefs = {IntField("OWNER"), StrField("NAME", 10), calc};
    ds.CreateDataSet();
    std::vector<std::string> events;
    // AfterInsert runs on Append, so the default owner is already set before the caller's values.
    ds.AfterInsert = [&](TClientDataSet& t) {
        events.push_back("insert");
        t.FieldByName("OWNER").SetAsInteger(7);
    };
    // As the event list shows, the calc hook runs before AfterPost on every post.
    ds.OnCalcFields = [&](TClientDataSet& t) {
        events.push_back("calc");
        std::string s = t.FieldByName("NAME").AsString();
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        t.FieldByName("UPPER").SetAsString(s);
    };
    ds.AfterPost = [&](TClientDataSet& t) {
        events.push_back("post " + t.FieldByName("NAME").AsString());
    };
    // BeforeDelete runs while the doomed row is still current, so it can read its name.
    ds.BeforeDelete = [&](TClientDataSet& t) {
        events.push_back("delete " + t.FieldByName("NAME").AsString());
    };

    ds.Append();
    ds.FieldByName("NAME").SetAsString("abc");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("OWNER").AsInteger(), 7);
    EXPECT_EQ(ds.FieldByName("UPPER").AsString(), "ABC");
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("xy");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("UPPER").AsString(), "XY");
    ds.Delete();
    ds.Append();
    // A row posted with nothing set gives an empty name, which is why the list ends with "post ".
    ds.Post();
    ds.EmptyDataSet(); // emptying is no row deletion: no hook
    // Each post gives one "calc" then one "post", and Cancel is not called anywhere here.
    EXPECT_EQ(events, (std::vector<std::string>{"insert", "calc", "post abc", "calc", "post xy",
                                                "delete xy", "insert", "calc", "post "}));
    EXPECT_TRUE(ds.IsEmpty());
}

TEST(ClientDataSet, NestedTablesBelongToTheirRow)
{
    TClientDataSet ds("T");
    ds.FieldDefs = {IntField("ID"),
                    NestedField("ITEMS", {IntField("N"), StrField("TEXT", 20)}, "N")};
    ds.CreateDataSet();
    for (int id = 1; id <= 2; ++id) {
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(id);
        EXPECT_THROW(ds.FieldByName("ITEMS").NestedDataSet(), EDatabaseError); // post first
        ds.Post();
        TClientDataSet& items = ds.FieldByName("ITEMS").NestedDataSet();
        for (int n : {3, 1, 2}) {
            items.Append();
            // The second row's items are 6, 2 and 4.
            items.FieldByName("N").SetAsInteger(n * id);
            items.Post();
        }
    }
    ds.First();
    TClientDataSet& first = ds.FieldByName("ITEMS").NestedDataSet();
    std::vector<int> ns;
    for (first.First(); !first.Eof(); first.Next())
        ns.push_back(first.FieldByName("N").AsInteger());
    EXPECT_EQ(ns, (std::vector<int>{1, 2, 3}));
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ITEMS").NestedDataSet().RecordCount(), 3);
    // Each row has its own nested table.
    EXPECT_NE(&ds.FieldByName("ITEMS").NestedDataSet(), &first);
}

// Each step changes the table; rolling back to a savepoint must give back exactly the rows
// (and nested rows) the table had when the point was taken.
TEST(ClientDataSet, SavePointRollsBackEveryKindOfChange)
{
    TClientDataSet ds("T");
    ds.FieldDefs = {IntField("ID"), StrField("NAME", 20), NestedField("ITEMS", {IntField("N")})};
    ds.CreateDataSet();
    // Lists every stored row, whatever the filter, with its ID, NAME ("-" when null) and the N of
    // each nested row. Any change to the rows changes the string.
    auto snapshot = [&ds]() {
        std::string s;
        for (const auto& row : ds.Rows()) {
            s += std::to_string(std::get<std::int32_t>(row->Values[0])) + ":" +
                 (std::holds_alternative<std::string>(row->Values[1])
                      ? std::get<std::string>(row->Values[1])
                      : "-") +
                 "[";
            for (const auto& item : row->NestedAt(0)->Rows())
                s += std::to_string(std::get<std::int32_t>(item->Values[0])) + ",";
            s += "] ";
        }
        return s;
    };
    for (int i = 1; i <= 3; ++i) {
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(i);
        ds.FieldByName("NAME").SetAsString("row" + std::to_string(i));
        ds.Post();
        TClientDataSet& items = ds.FieldByName("ITEMS").NestedDataSet();
        items.Append();
        items.FieldByName("N").SetAsInteger(i * 10);
        items.Post();
    }
    // The filter is set before the point, so the steps act on the filtered view, where only ID 2
    // is visible.
    ds.SetFilter(FieldEquals("ID", 2));
    const std::string before = snapshot();
    const auto point = ds.SavePoint();

    // The steps append, edit, delete, change nested rows, and clear the filter then empty the
    // table.
    const std::vector<std::function<void()>> steps = {
        [&] {
            ds.Append();
            ds.FieldByName("ID").SetAsInteger(2);
            ds.Post();
        },
        [&] {
            ds.First();
            ds.Edit();
            ds.FieldByName("NAME").SetAsString("edited");
            ds.Post();
        },
        [&] {
            ds.First();
            ds.Delete();
        },
        [&] {
            ds.First();
            TClientDataSet& items = ds.FieldByName("ITEMS").NestedDataSet();
            items.Append();
            items.FieldByName("N").SetAsInteger(99);
            items.Post();
            items.First();
            items.Delete();
        },
        [&] {
            ds.ClearFilter();
            ds.EmptyDataSet();
        },
    };
    // Running the first n steps and then rolling back must give the same string for every n. The
    // filter is set again because the last step clears it.
    for (std::size_t n = 1; n <= steps.size(); ++n) {
        for (std::size_t i = 0; i < n; ++i)
            steps[i]();
        EXPECT_NE(snapshot(), before) << n;
        ds.RollbackTo(point);
        EXPECT_EQ(snapshot(), before) << "after " << n << " steps";
        ds.SetFilter(FieldEquals("ID", 2));
        // Only the row with ID 2 is visible again, so the rollback removed the appended ID 2 as
        // well.
        EXPECT_EQ(ds.RecordCount(), 1);
    }
    // A point in the middle keeps what came before it.
    steps[0]();
    // The point is taken after step 0's append, so rolling back to it keeps that row.
    const auto middle = ds.SavePoint();
    const std::string withFirst = snapshot();
    steps[2]();
    ds.RollbackTo(middle);
    EXPECT_EQ(snapshot(), withFirst);
    // CancelUpdates drops every recorded change and leaves no change count.
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0u);
    EXPECT_TRUE(ds.Rows().empty()); // nothing was ever written: back to empty
}

} // namespace

namespace {

// Deleting the visible rows at once must give the same table, change record and file as
// deleting them one by one, and a rollback must put every row back at its place.
TEST(ClientDataSet, DeleteVisibleRowsKeepsOrderForUndoAndFile)
{
    // The test runs once without a BeforeDelete hook and once with one.
    for (bool withHook : {false, true}) {
        TClientDataSet ds("T");
        ds.FieldDefs = {IntField("C"), StrField("NAME")};
        ds.CreateDataSet();
        std::vector<std::string> all;
        for (int i = 0; i < 12; ++i) {
            ds.Append();
            ds.FieldByName("C").SetAsInteger(i % 3);
            ds.FieldByName("NAME").SetAsString("r" + std::to_string(i));
            ds.Post();
            all.push_back("r" + std::to_string(i));
        }
        std::vector<std::string> hooked;
        if (withHook)
            ds.BeforeDelete = [&](TClientDataSet& t) {
                hooked.push_back(t.FieldByName("NAME").AsString());
            };
        // The point is taken before the filter is set, so the rollback also undoes the bulk
        // delete.
        const auto point = ds.SavePoint();
        // C is 1 for r1, r4, r7 and r10.
        ds.SetFilter(FieldEquals("C", 1));
        ds.DeleteVisibleRows();
        EXPECT_TRUE(ds.IsEmpty());
        if (withHook) {
            // The hook sees the rows from last to first.
            EXPECT_EQ(hooked, (std::vector<std::string>{"r10", "r7", "r4", "r1"}));
        }
        ds.ClearFilter();
        EXPECT_EQ(VisibleNames(ds),
                  (std::vector<std::string>{"r0", "r2", "r3", "r5", "r6", "r8", "r9", "r11"}));
        // The rollback puts all twelve rows back at their old places.
        ds.RollbackTo(point);
        EXPECT_EQ(VisibleNames(ds), all) << withHook;
    }
}

} // namespace

namespace {

// Writes each stored row as its Id followed by each value's variant index and text. The index
// separates a null from an empty text, and an integer from its digits.
std::vector<std::string> AllRows(const TClientDataSet& ds)
{
    std::vector<std::string> out;
    for (const auto& row : ds.Rows()) {
        std::string s = std::to_string(row->Id) + ":";
        for (const TValue& v : row->Values)
            s += std::to_string(v.index()) + ValueToString(v, TFieldType::Memo) + "|";
        out.push_back(s);
    }
    return out;
}

// Random changes of every kind, each followed now and then by a rollback to a random earlier
// savepoint: the rows must be exactly those the table had at that point, in the same order.
TEST(ClientDataSet, RandomChangesRollBackToAnySavePoint)
{
    for (bool indexed : {false, true}) {
        TClientDataSet ds("T");
        ds.FieldDefs = {IntField("C"), StrField("NAME")};
        if (indexed)
            ds.SetIndexFieldName("NAME");
        ds.CreateDataSet();
        // The fixed seed makes every run take the same steps.
        std::uint32_t seed = 12345;
        auto next = [&seed](std::uint32_t n) {
            // The middle bits of the state are used as the random value, reduced modulo n.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        std::vector<std::pair<TClientDataSet::TSavePoint, std::vector<std::string>>> points;
        for (int step = 0; step < 400; ++step) {
            // Values 0 and 1 both append, so appends are drawn twice as often as each other kind
            // of step.
            switch (next(6)) {
            case 0:
            case 1:
                ds.Append();
                ds.FieldByName("C").SetAsInteger(static_cast<int>(next(3)));
                ds.FieldByName("NAME").SetAsString("n" + std::to_string(next(50)));
                ds.Post();
                break;
            case 2:
                if (!ds.IsEmpty()) {
                    // RecNo is 1-based, so 1 is added to a value in 0..count-1.
                    ds.SetRecNo(static_cast<int>(next(ds.RecordCount())) + 1);
                    ds.Edit();
                    ds.FieldByName("NAME").SetAsString("e" + std::to_string(next(50)));
                    ds.Post();
                }
                break;
            case 3:
                if (!ds.IsEmpty()) {
                    ds.SetRecNo(static_cast<int>(next(ds.RecordCount())) + 1);
                    ds.Delete();
                }
                break;
            case 4:
                // A bulk delete happens in only a quarter of these steps.
                if (next(4) == 0) {
                    ds.SetFilter(FieldEquals("C", static_cast<int>(next(3))));
                    ds.DeleteVisibleRows();
                    ds.ClearFilter();
                }
                break;
            case 5:
                // The rows are stored with the point so a later rollback can be compared with
                // them.
                points.emplace_back(ds.SavePoint(), AllRows(ds));
                break;
            }
            if (!points.empty() && next(10) == 0) {
                const std::size_t k = next(static_cast<std::uint32_t>(points.size()));
                ds.RollbackTo(points[k].first);
                ASSERT_EQ(AllRows(ds), points[k].second)
                    << "step " << step << " indexed " << indexed;
                // Points after k were taken after the state just restored, so they are dropped; k
                // itself stays usable.
                points.resize(k + 1);
            }
        }
    }
}

// Without a filter the rows themselves are the visible rows; with one, a list of them is kept.
// The same random steps on a table without a filter and on one whose filter lets every row
// pass must leave the same visible rows, the same current row and the same ends, also after
// rollbacks and bulk deletions.
TEST(ClientDataSet, UnfilteredTableBehavesLikeOneWithAnOpenFilter)
{
    for (bool indexed : {false, true}) {
        TClientDataSet plain("P");
        TClientDataSet open("O");
        for (TClientDataSet* ds : {&plain, &open}) {
            ds->FieldDefs = {IntField("C"), StrField("NAME")};
            if (indexed)
                ds->SetIndexFieldName("NAME");
            ds->CreateDataSet();
        }
        // A filter that lets every row pass makes the table keep its own list of visible rows.
        open.SetFilter(TFilter{"alle", [](const TClientDataSet&) { return true; }});
        std::uint32_t seed = 777;
        auto next = [&seed](std::uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        // Describes the cursor: the record number, the Eof and Bof flags, the current name, then
        // the Id of every visible row in order.
        auto state = [](TClientDataSet& ds) {
            std::string s =
                std::to_string(ds.RecNo()) + (ds.Eof() ? "E" : "") + (ds.Bof() ? "B" : "") + ":";
            if (ds.RecNo() > 0)
                s += ds.FieldByName("NAME").AsString() + ":";
            for (int i = 0; i < ds.RecordCount(); ++i)
                s += std::to_string(ds.VisibleRow(i).Id) + ",";
            return s;
        };
        std::vector<TClientDataSet::TSavePoint> points;
        for (int step = 0; step < 600; ++step) {
            // The values are drawn once per step and used for both tables, so both see the same
            // operation.
            const std::uint32_t op = next(9);
            const std::uint32_t a = next(50);
            const std::uint32_t b = next(1000);
            for (TClientDataSet* ds : {&plain, &open}) {
                switch (op) {
                case 0:
                case 1:
                    ds->Append();
                    ds->FieldByName("C").SetAsInteger(static_cast<int>(a % 3));
                    ds->FieldByName("NAME").SetAsString("n" + std::to_string(a));
                    ds->Post();
                    break;
                case 2:
                    if (!ds->IsEmpty()) {
                        ds->SetRecNo(static_cast<int>(b % ds->RecordCount()) + 1);
                        ds->Edit();
                        ds->FieldByName("NAME").SetAsString("e" + std::to_string(a));
                        ds->Post();
                    }
                    break;
                case 3:
                    if (!ds->IsEmpty()) {
                        ds->SetRecNo(static_cast<int>(b % ds->RecordCount()) + 1);
                        ds->Delete();
                    }
                    break;
                case 4:
                    if (a < 5)
                        ds->DeleteVisibleRows();
                    else
                        ds->Locate("NAME", TValue("n" + std::to_string(a)));
                    break;
                case 5:
                    if (a % 2)
                        ds->Next();
                    else
                        ds->Prior();
                    break;
                case 6:
                    if (ds == &plain)
                        points.push_back(ds->SavePoint());
                    break;
                case 7:
                    if (!points.empty() && a < 10) {
                        // The current row stays current when the rollback keeps it.
                        const std::int64_t was =
                            ds->RecNo() > 0 ? ds->VisibleRow(ds->RecNo() - 1).Id : -1;
                        ds->RollbackTo(points[b % points.size()]);
                        bool kept = false;
                        for (int i = 0; i < ds->RecordCount(); ++i)
                            kept |= ds->VisibleRow(i).Id == was;
                        // The check applies only when the old current row still exists after the
                        // rollback.
                        if (kept)
                            ASSERT_EQ(ds->VisibleRow(ds->RecNo() - 1).Id, was) << "step " << step;
                    }
                    break;
                case 8:
                    if (a < 3)
                        ds->SetRecNo(static_cast<int>(b % (ds->RecordCount() + 2)));
                    break;
                }
            }
            // The list of points is trimmed only after both tables have rolled back to the same
            // point.
            if (op == 7 && !points.empty() && a < 10)
                points.resize(b % points.size() + 1);
            ASSERT_EQ(state(plain), state(open)) << "step " << step << " indexed " << indexed;
            ASSERT_EQ(AllRows(plain), AllRows(open)) << "step " << step;
        }
    }
}

TEST(ClientDataSet, RowCellsMoveOnlyBetweenRowsOfTheSameWidth)
{
    // A new row of width 3 has three null cells.
    auto row = TRow::Create(3);
    ASSERT_EQ(row->Values.size(), 3u);
    for (const TValue& v : row->Values)
        EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    row->Values[2] = std::string(100, 'x'); // a text that lives on the heap
    auto other = TRow::Create(3);
    // Swap exchanges the cells of two rows of the same width, including a text held on the heap.
    other->Values.Swap(row->Values);
    EXPECT_EQ(std::get<std::string>(other->Values[2]), std::string(100, 'x'));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row->Values[2]));
    auto narrow = TRow::Create(2);
    // Rows of a different width refuse both Swap and Assign.
    EXPECT_THROW(narrow->Values.Swap(row->Values), EDatabaseError);
    EXPECT_THROW(narrow->Values.Assign(std::vector<TValue>(3)), EDatabaseError);
    EXPECT_EQ(narrow->NestedCount(), 0u);
}

// A value handed over (moved) is converted exactly like one that is copied: texts cut at the
// field's size, numbers and dates turned into texts, texts read as numbers.
TEST(ClientDataSet, MovedValuesConvertLikeCopiedOnes)
{
    TClientDataSet ds("T");
    ds.FieldDefs = {StrField("S", 5), MemoField("M"),     IntField("I"),
                    FloatField("F"),  DateTimeField("D"), BoolField("B")};
    ds.CreateDataSet();
    const std::vector<TValue> values = {TValue(),
                                        TValue(std::string("abcdefgh")),
                                        TValue(std::string(40, 'x')),
                                        TValue(std::string("12")),
                                        TValue(std::int32_t{7}),
                                        TValue(2.5),
                                        TValue(true)};
    // Every field is set to every value, once by copy and once by move.
    for (int f = 0; f < ds.FieldCount(); ++f) {
        for (const TValue& v : values) {
            ds.Append();
            // The field's value after set, or none when set refuses the value.
            const auto attempt = [&](auto&& set) -> std::optional<TValue> {
                try {
                    set();
                    return ds.Fields(f).Value();
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            };
            const std::optional<TValue> copied = attempt([&] { ds.Fields(f).SetValue(v); });
            const std::optional<TValue> moved = attempt([&] {
                TValue handed = v;
                ds.Fields(f).SetValue(std::move(handed));
            });
            // Cancel discards the appended row before the next value is tried.
            ds.Cancel();
            // Either both ways refuse the value, or both give the same result.
            EXPECT_EQ(copied.has_value(), moved.has_value()) << "field " << f;
            if (copied && moved)
                EXPECT_EQ(*copied, *moved) << "field " << f << " value index " << v.index();
        }
    }
    ds.Append();
    ds.FieldByName("S").SetAsString(std::string("longer than five"));
    // The 5-byte field keeps "longe".
    EXPECT_EQ(ds.FieldByName("S").AsString(), "longe");
    ds.Cancel();
}

} // namespace

// Locate on the field the rows are kept in order by halves the view instead of a pass; it must
// find what a pass finds: the first visible row in the table's order, texts compared without
// regard to case or exactly, names that differ in case only, nulls, filtered rows, edits that
// move a row.
TEST(ClientDataSet, LocateOnTheOrderFieldFindsWhatAPassFinds)
{
    TClientDataSet ds("T");
    ds.FieldDefs = PeopleFields();
    ds.SetIndexFieldName("NAME");
    ds.CreateDataSet();
    // The names include ones that differ in case only, non-ASCII letters, an empty text, and names
    // that sort in different places.
    const char* const names[] = {"meier", "Meier", "MEIER", "Ähre", "ähre", "Zoe", "", "b",
                                 "B",     "a",     "Abc",   "abc",  "ABC",  "x",   "Ö"};
    int id = 0;
    for (const char* n : names)
        AddPerson(ds, ++id, Utf8ToCp1252(n));
    ds.Append(); // a null name
    ds.FieldByName("ID").SetAsInteger(++id);
    ds.Post();
    // The first visible row a pass over the view finds, or 0.
    const auto byPass = [&ds](const std::string& wanted, bool caseInsensitive) {
        const int col = ds.FindField("NAME");
        for (int i = 0; i < ds.RecordCount(); ++i) {
            const auto* v = std::get_if<std::string>(&ds.VisibleRow(i).Values[col]);
            // get_if gives null for a null name, so such rows never match.
            if (v && (caseInsensitive ? AnsiSameText(*v, wanted) : *v == wanted))
                return std::get<std::int32_t>(ds.VisibleRow(i).Values[ds.FindField("ID")]);
        }
        return 0;
    };
    const auto check = [&] {
        // The search texts include names that are missing, one that sorts past the end and one
        // that sorts before all letters.
        for (const char* raw : {"meier", "MEIER", "Meier", "mEIER", "ähre", "ÄHRE", "zoe", "", "b",
                                "abc", "ABC", "Abc", "aBC", "ö", "fehlt", "zzz", "0"}) {
            const std::string wanted = Utf8ToCp1252(raw);
            for (const bool caseInsensitive : {true, false}) {
                SCOPED_TRACE(std::string(raw) + (caseInsensitive ? " (any case)" : " (exact)"));
                const int expected = byPass(wanted, caseInsensitive);
                const bool found = ds.Locate("NAME", TValue(wanted), caseInsensitive);
                EXPECT_EQ(found, expected != 0);
                if (found)
                    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), expected);
            }
        }
    };
    check();
    // Rows filtered out are not found; an edit that moves a row keeps the order right.
    TFilter everyThirdOut;
    // Rows whose ID is a multiple of 3 are hidden; the filter has no text.
    everyThirdOut.Accept = [](const TClientDataSet& t) {
        return std::get<std::int32_t>(t.ValueByName("ID")) % 3 != 0;
    };
    ds.SetFilter(everyThirdOut);
    check();
    ASSERT_TRUE(ds.Locate("NAME", TValue(std::string("x"))));
    ds.Edit();
    // Renaming "x" to "aaa" moves the row near the front of the order, and the next check must
    // still agree with the pass.
    ds.FieldByName("NAME").SetAsString("aaa");
    ds.Post();
    check();
}
