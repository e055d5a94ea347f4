/*
 * Keeps a table in memory: each row is one heap block holding its cells and the slots of its
 * nested tables, owned by m_rows and kept in the order of the index field when there is one. The
 * visible rows are m_view, a list of row pointers in m_rows order, or all of m_rows when no filter
 * is set (m_viewAll), and m_cur indexes that view. Changes go through a copy of the cells in
 * m_buffer while in Edit or Insert; Post moves the copy into the row and places the row in order.
 * Each Post and deletion adds an entry to the root table's log, which UndoTo walks backwards;
 * nested tables share that log and the root's row ids. SaveToFile writes the whole file once and
 * then, through the bound TTableFile, only the changes.
 */
#include "data/clientdataset.h"

#include "data/tablefile.h"
#include "data/valueconv.h"
#include "platform/germanorder.h"
#include "platform/text.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace riz {

// Gives the name for each field type; a value outside the enumeration yields "?".
// FieldTypeFromName compares against these names, so each must stay distinct.
const char* FieldTypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::Integer:
        return "int";
    case TFieldType::String:
        return "string";
    case TFieldType::Memo:
        return "memo";
    case TFieldType::Blob:
        return "blob";
    case TFieldType::Graphic:
        return "graphic";
    case TFieldType::Date:
        return "date";
    case TFieldType::DateTime:
        return "datetime";
    case TFieldType::Float:
        return "float";
    case TFieldType::Boolean:
        return "bool";
    case TFieldType::Nested:
        return "nested";
    }
    return "?";
}

// Inverts FieldTypeName with an exact, case-sensitive comparison; when no name matches it returns
// false and leaves type unchanged.
bool FieldTypeFromName(const std::string& name, TFieldType& type)
{
    // Only the types listed here can be found by name, so a new field type must be added to this
    // list as well.
    static const TFieldType all[] = {TFieldType::Integer,  TFieldType::String,  TFieldType::Memo,
                                     TFieldType::Blob,     TFieldType::Graphic, TFieldType::Date,
                                     TFieldType::DateTime, TFieldType::Float,   TFieldType::Boolean,
                                     TFieldType::Nested};
    for (TFieldType t : all) {
        if (name == FieldTypeName(t)) {
            type = t;
            return true;
        }
    }
    return false;
}

// The factories below set the fourth member false and leave the child definitions and child index
// field empty; only StrField gives a size, and only NestedField gives children and an index field.
TFieldDef IntField(std::string name)
{
    return {std::move(name), TFieldType::Integer, 0, false, {}, {}};
}
TFieldDef StrField(std::string name, int size)
{
    return {std::move(name), TFieldType::String, size, false, {}, {}};
}
TFieldDef MemoField(std::string name)
{
    return {std::move(name), TFieldType::Memo, 0, false, {}, {}};
}
TFieldDef BlobField(std::string name)
{
    return {std::move(name), TFieldType::Blob, 0, false, {}, {}};
}
TFieldDef GraphicField(std::string name)
{
    return {std::move(name), TFieldType::Graphic, 0, false, {}, {}};
}
TFieldDef DateField(std::string name)
{
    return {std::move(name), TFieldType::Date, 0, false, {}, {}};
}
TFieldDef DateTimeField(std::string name)
{
    return {std::move(name), TFieldType::DateTime, 0, false, {}, {}};
}
TFieldDef FloatField(std::string name)
{
    return {std::move(name), TFieldType::Float, 0, false, {}, {}};
}
TFieldDef BoolField(std::string name)
{
    return {std::move(name), TFieldType::Boolean, 0, false, {}, {}};
}
TFieldDef NestedField(std::string name, TFieldDefs children, std::string indexField)
{
    return {std::move(name), TFieldType::Nested,  0,
            false,           std::move(children), std::move(indexField)};
}

namespace {

// No conversion is done: a null cell, or one holding another type such as a text, never equals the
// number.
bool CellEquals(const TValue& v, std::int32_t value)
{
    return std::holds_alternative<std::int32_t>(v) && std::get<std::int32_t>(v) == value;
}

} // namespace

// Text only describes the filter. EqualsField and EqualsValue let RebuildView compare the cells
// directly without calling Accept, so they must describe the same test as Accept.
TFilter FieldEquals(const std::string& field, std::int32_t value)
{
    TFilter f;
    f.Text = field + " = " + std::to_string(value);
    // The filter runs once per row: the field's place is looked up once and checked by a
    // plain comparison of its name afterwards (the table may have been given other fields).
    f.Accept = [field, value, col = -1](const TClientDataSet& ds) mutable {
        // The cached place is used only while it still holds a field of exactly this name;
        // otherwise the field is looked up again. Each copy of the filter keeps its own cache,
        // because the lambda is mutable.
        if (col < 0 || col >= ds.FieldCount() || ds.Defs()[col].Name != field) {
            col = ds.FindField(field);
            if (col < 0)
                ds.ValueByName(field); // raises the error of an unknown field
        }
        // ValueAt reads the row under evaluation, which Passes sets through m_evalRow.
        return CellEquals(ds.ValueAt(col), value);
    };
    f.EqualsField = field;
    f.EqualsValue = value;
    return f;
}

// --- TRow ---------------------------------------------------------------------------------

static_assert(sizeof(TRowValues) % alignof(TValue) == 0 &&
                  offsetof(TRow, Values) + sizeof(TRowValues) == sizeof(TRow),
              "the cells must start right behind the row");

// One allocation holds the row header, then the cells directly behind it, then the nested-table
// slots; the cells are constructed first, then the slots, and each count is stored as 32 bits.
std::unique_ptr<TRow> TRow::Create(std::size_t cells, std::size_t nested)
{
    // The nested slots start right after the last cell, so the cell size must keep them aligned.
    static_assert(sizeof(TValue) % alignof(std::unique_ptr<TClientDataSet>) == 0);
    void* block = ::operator new(sizeof(TRow) + cells * sizeof(TValue) +
                                 nested * sizeof(std::unique_ptr<TClientDataSet>));
    TRow* row = ::new (block) TRow();
    std::uninitialized_value_construct_n(row->Values.data(), cells);
    row->Values.m_count = static_cast<std::uint32_t>(cells);
    std::uninitialized_value_construct_n(row->Values.NestedSlots(), nested);
    row->Values.m_nested = static_cast<std::uint32_t>(nested);
    return std::unique_ptr<TRow>(row);
}

// k counts only the nested fields, in the order of their definitions; a slot number past their
// count is refused.
void TRow::SetNested(std::size_t k, std::unique_ptr<TClientDataSet> table)
{
    if (k >= Values.m_nested)
        throw EDatabaseError("Zeile ohne diese verschachtelte Tabelle");
    Values.NestedSlots()[k] = std::move(table);
}

// Destroys the nested tables before the cells. The block's memory is released by whoever deletes
// the row.
TRowValues::~TRowValues()
{
    std::destroy_n(NestedSlots(), m_nested);
    std::destroy_n(data(), m_count);
}

// Exchanges only the cells; Id and the nested tables stay with each row. Post and Undo use this to
// trade a row's values with its logged copy.
void TRowValues::Swap(TRowValues& other)
{
    if (other.m_count != m_count)
        throw EDatabaseError("Zeilen verschiedener Breite");
    std::swap_ranges(begin(), end(), other.begin());
}

// Moves the values into the cells; the vector keeps its length, holding moved-from values, so
// callers clear it afterwards, as Post does with m_buffer.
void TRowValues::Assign(std::vector<TValue>&& values)
{
    if (values.size() != m_count)
        throw EDatabaseError("Zeile und Werte verschiedener Breite");
    std::move(values.begin(), values.end(), begin());
}

// --- TField -------------------------------------------------------------------------------

const std::string& TField::FieldName() const
{
    return m_ds->m_defs[m_index].Name;
}
TFieldType TField::DataType() const
{
    return m_ds->m_defs[m_index].DataType;
}
int TField::Size() const
{
    return m_ds->m_defs[m_index].Size;
}
const TValue& TField::Value() const
{
    // Through ValueAt this reads the edit buffer during Edit and Insert, the row under evaluation
    // during a filter or a predicate search, and otherwise the current row, or a null value when
    // there is none.
    return m_ds->ValueAt(m_index);
}
bool TField::IsNull() const
{
    return std::holds_alternative<std::monostate>(Value());
}
std::string TField::AsString() const
{
    return ValueToString(Value(), DataType());
}
std::int32_t TField::AsInteger() const
{
    return ValueToInt(Value());
}
double TField::AsFloat() const
{
    return ValueToFloat(Value());
}
TDateTime TField::AsDateTime() const
{
    // Read as a number, just as AsFloat is.
    return ValueToFloat(Value());
}
bool TField::AsBoolean() const
{
    return ValueToBool(Value());
}

// The value is converted to the field's type and size before it is stored. Outside Edit and
// Insert, WritableValues throws.
void TField::SetValue(const TValue& value)
{
    const TFieldDef& def = m_ds->m_defs[m_index];
    if (def.DataType == TFieldType::Nested)
        throw EDatabaseError("Feld " + def.Name + ": ein verschachteltes Feld hat keinen Wert");
    m_ds->WritableValues()[m_index] = ConvertValue(value, def.DataType, def.Size);
}

void TField::SetValue(TValue&& value)
{
    const TFieldDef& def = m_ds->m_defs[m_index];
    if (def.DataType == TFieldType::Nested)
        throw EDatabaseError("Feld " + def.Name + ": ein verschachteltes Feld hat keinen Wert");
    m_ds->WritableValues()[m_index] = ConvertValue(std::move(value), def.DataType, def.Size);
}

// The slot number is the count of nested fields defined before this one: with defs [Int, Nested A,
// String, Nested B], field 3 gives slot 1. The table comes from the stored current row, so during
// Edit it is that row's live table, not a copy. During Insert the new row is not yet in the view,
// which is why that state is refused.
TClientDataSet& TField::NestedDataSet() const
{
    const TFieldDef& def = m_ds->m_defs[m_index];
    if (def.DataType != TFieldType::Nested)
        throw EDatabaseError("Feld " + def.Name + " ist keine verschachtelte Tabelle");
    if (m_ds->m_state == TDataSetState::Insert)
        throw EDatabaseError("Tabelle " + m_ds->m_name + ": neue Zeile erst speichern");
    m_ds->CheckCurrent();
    int nestedIndex = 0;
    for (int i = 0; i < m_index; ++i)
        nestedIndex += m_ds->m_defs[i].DataType == TFieldType::Nested;
    return *m_ds->ViewAt(m_ds->m_cur)->NestedAt(nestedIndex);
}

// --- TClientDataSet -----------------------------------------------------------------------

TClientDataSet::TClientDataSet(std::string name) : m_name(std::move(name)) {}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::CheckActive() const
{
    if (m_state == TDataSetState::Inactive)
        throw EDatabaseError("Tabelle " + m_name + " ist nicht geöffnet");
}

void TClientDataSet::CheckBrowse() const
{
    CheckActive();
    if (m_state != TDataSetState::Browse)
        throw EDatabaseError("Tabelle " + m_name + " wird gerade bearbeitet");
}

// Only checks that a current index exists, not that it lies inside the view.
void TClientDataSet::CheckCurrent() const
{
    CheckActive();
    if (m_cur < 0)
        throw EDatabaseError("Tabelle " + m_name + " hat keine aktuelle Zeile");
}

// Starts an empty, active table whose definitions are a copy of FieldDefs; later changes to
// FieldDefs take effect only at the next call. An index field name that matches no field leaves
// the table without an order, and no error is raised, unlike in SetIndexFieldName. The file
// binding and the change log are dropped, and row ids start again at 1.
void TClientDataSet::CreateDataSet()
{
    ++m_generation;
    m_file.reset();
    m_boundFile.clear();
    ClearLog();
    m_rows.clear();
    m_view.clear();
    m_viewAll = m_filter.Empty();
    m_defs = FieldDefs;
    m_nestedCount = static_cast<std::size_t>(
        std::count_if(m_defs.begin(), m_defs.end(),
                      [](const TFieldDef& d) { return d.DataType == TFieldType::Nested; }));
    m_indexCol = m_indexField.empty() ? -1 : FindField(m_indexField);
    m_pending.reset();
    m_buffer.clear();
    m_state = TDataSetState::Browse;
    m_nextId = 1;
    // With an empty view this yields -1.
    SetCurrent(-1);
    m_eof = m_bof = true;
}

// Keeps the definitions, filter and index name, and also m_boundFile; since m_file is dropped, the
// next SaveToFile writes the whole file.
void TClientDataSet::Close()
{
    ++m_generation;
    m_file.reset();
    ClearLog();
    m_rows.clear();
    m_view.clear();
    m_viewAll = m_filter.Empty();
    m_pending.reset();
    m_buffer.clear();
    m_state = TDataSetState::Inactive;
    m_cur = -1;
    m_eof = m_bof = true;
}

// Returns the first match, or -1. With two definitions differing only in case, the exact pass
// picks the one spelled as asked.
int TClientDataSet::FindField(const std::string& name) const
{
    // Names are nearly always written as defined: a plain comparison first.
    for (std::size_t i = 0; i < m_defs.size(); ++i) {
        if (m_defs[i].Name == name)
            return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < m_defs.size(); ++i) {
        if (AnsiSameText(m_defs[i].Name, name))
            return static_cast<int>(i);
    }
    return -1;
}

TField TClientDataSet::FieldByName(const std::string& name)
{
    const int i = FindField(name);
    if (i < 0)
        throw EDatabaseError("Tabelle " + m_name + ": Feld " + name + " nicht gefunden");
    return TField(this, i);
}

TField TClientDataSet::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError("Tabelle " + m_name + ": Feldindex außerhalb des Bereichs");
    return TField(this, index);
}

// The order matters: a row under evaluation takes precedence over the edit buffer, so a filter run
// during Post sees the posted row. The index is not checked.
const TValue& TClientDataSet::ValueAt(int index) const
{
    static const TValue null;
    if (m_evalRow)
        return m_evalRow->Values[index];
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return m_buffer[index];
    if (m_cur < 0)
        return null;
    return ViewAt(m_cur)->Values[index];
}

const TValue& TClientDataSet::ValueByName(const std::string& name) const
{
    const int i = FindField(name);
    if (i < 0)
        throw EDatabaseError("Tabelle " + m_name + ": Feld " + name + " nicht gefunden");
    return ValueAt(i);
}

// Edit and Insert are the only states in which cells can be written.
std::vector<TValue>& TClientDataSet::WritableValues()
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        throw EDatabaseError("Tabelle " + m_name + " ist nicht im Bearbeitungsmodus");
    return m_buffer;
}

// --- navigation ---------------------------------------------------------------------------

void TClientDataSet::SetCurrent(int index)
{
    const int size = static_cast<int>(ViewSize());
    m_cur = size == 0 ? -1 : std::clamp(index, 0, size - 1);
}

// eof is set only when the view is empty.
void TClientDataSet::First()
{
    CheckBrowse();
    SetCurrent(0);
    m_bof = true;
    m_eof = ViewSize() == 0;
}

void TClientDataSet::Last()
{
    CheckBrowse();
    SetCurrent(static_cast<int>(ViewSize()) - 1);
    m_eof = true;
    m_bof = ViewSize() == 0;
}

// At the last row the position stays and only eof is set; moving forward does not clear eof.
void TClientDataSet::Next()
{
    CheckBrowse();
    if (m_cur + 1 < static_cast<int>(ViewSize())) {
        ++m_cur;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

// Moving back clears eof, so a loop of Prior calls after Last can run again.
void TClientDataSet::Prior()
{
    CheckBrowse();
    if (m_cur > 0) {
        --m_cur;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

// recNo counts from 1 and is clamped to the view.
void TClientDataSet::SetRecNo(int recNo)
{
    CheckBrowse();
    SetCurrent(recNo - 1);
    m_eof = m_bof = false;
}

// The browse check comes only with a match, so a search that fails while in Edit or Insert returns
// false without an error. The stored rows are searched, not the edit buffer.
bool TClientDataSet::Locate(const std::string& field, const TValue& value, bool caseInsensitive)
{
    const int col = FindField(field);
    if (col < 0)
        throw EDatabaseError("Tabelle " + m_name + ": Feld " + field + " nicht gefunden");
    const TFieldDef& def = m_defs[col];
    // The searched value is converted to the field's type first, so an integer field can be
    // searched with a value of another type.
    const TValue wanted = ConvertValue(value, def.DataType, 0);
    // The halving search is used only for the index field and a text value; every other case goes
    // through the linear pass further down.
    if (col == m_indexCol && std::holds_alternative<std::string>(wanted)) {
        // The rows are kept in this field's order (CompareValues: the German order of names,
        // other values before texts). The rows a text can match, those equal to it without
        // regard to case, stand together in that order (they share its letters, its marks and
        // its case-blind rank) and are found by halving the view, not by a pass over it (an
        // import looks a name up for every row it adds).
        const std::string& text = std::get<std::string>(wanted);
        // A row lies below the text when its cell is not a text (such values sort first) or when
        // it ranks lower in German order while differing from the text in more than case. The
        // halving loop finds the first row that is not below.
        const auto below = [&](std::size_t i) {
            const auto* s = std::get_if<std::string>(&ViewAt(i)->Values[col]);
            return !s || (CompareGermanText(*s, text) < 0 && AnsiCompareText(*s, text) != 0);
        };
        std::size_t first = 0, count = ViewSize();
        while (count > 0) {
            const std::size_t half = count / 2;
            if (below(first + half)) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        // From that first candidate the rows that equal the text apart from case are walked. For
        // example, with view ["bert", "Bert", "Carl"] and the text "BERT": a case-insensitive
        // search stops at 0; an exact one passes "bert" and "Bert" and stops at "Carl", returning
        // false.
        for (std::size_t i = first; i < ViewSize(); ++i) {
            const auto* s = std::get_if<std::string>(&ViewAt(i)->Values[col]);
            if (!s || AnsiCompareText(*s, text) != 0)
                break;
            if (caseInsensitive || *s == text) {
                CheckBrowse();
                SetCurrent(static_cast<int>(i));
                m_eof = m_bof = false;
                return true;
            }
        }
        return false;
    }
    for (std::size_t i = 0; i < ViewSize(); ++i) {
        const TValue& v = ViewAt(i)->Values[col];
        bool same;
        // Case is ignored only when both values are texts; other values need equal type and value.
        if (caseInsensitive && std::holds_alternative<std::string>(v) &&
            std::holds_alternative<std::string>(wanted))
            same = AnsiSameText(std::get<std::string>(v), std::get<std::string>(wanted));
        else
            same = v == wanted;
        if (same) {
            CheckBrowse();
            SetCurrent(static_cast<int>(i));
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

// The predicate reads each candidate row through the dataset's ValueAt, by way of m_evalRow, so it
// can use ValueByName and FieldByName as on a current row.
bool TClientDataSet::Locate(const std::function<bool(const TClientDataSet&)>& match)
{
    CheckBrowse();
    for (std::size_t i = 0; i < ViewSize(); ++i) {
        m_evalRow = ViewAt(i);
        const bool ok = match(*this);
        m_evalRow = nullptr;
        if (ok) {
            SetCurrent(static_cast<int>(i));
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

// i counts from 0 within the visible rows.
const TRow& TClientDataSet::VisibleRow(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= ViewSize())
        throw std::out_of_range("TClientDataSet::VisibleRow");
    return *ViewAt(static_cast<std::size_t>(i));
}

// --- order and filter ---------------------------------------------------------------------

bool TClientDataSet::RowLess(const TRow& a, const TRow& b) const
{
    // Rows of equal keys stay in the order they were added, whatever was edited or undone.
    const int c = CompareValues(a.Values[m_indexCol], b.Values[m_indexCol]);
    // Callers only use this when an index column is set.
    return c < 0 || (c == 0 && a.Id < b.Id);
}

// Because a new row has the largest Id, it lands after every row with an equal key; without an
// index it goes to the end.
std::size_t TClientDataSet::RowsUpperBound(const TRow& row) const
{
    if (m_indexCol < 0)
        return m_rows.size();
    auto it = std::upper_bound(
        m_rows.begin(), m_rows.end(), &row,
        [this](const TRow* a, const std::unique_ptr<TRow>& b) { return RowLess(*a, *b); });
    return static_cast<std::size_t>(it - m_rows.begin());
}

// With a filter and no index, new visible rows go to the end of the view, matching their place at
// the end of m_rows.
std::size_t TClientDataSet::ViewUpperBound(const TRow& row) const
{
    if (m_viewAll)
        return RowsUpperBound(row);
    if (m_indexCol < 0)
        return m_view.size();
    auto it = std::upper_bound(m_view.begin(), m_view.end(), &row,
                               [this](const TRow* a, const TRow* b) { return RowLess(*a, *b); });
    return static_cast<std::size_t>(it - m_view.begin());
}

// Returns m_rows.size() when the row is not held.
std::size_t TClientDataSet::RowPosition(const TRow* row) const
{
    // Search from the end: recent rows are the ones usually touched.
    for (std::size_t i = m_rows.size(); i-- > 0;) {
        if (m_rows[i].get() == row)
            return i;
    }
    return m_rows.size();
}

bool TClientDataSet::Passes(const TRow& row) const
{
    if (m_filter.Empty())
        return true;
    // Evaluation changes only the evaluation pointer, hence the const_cast.
    auto* self = const_cast<TClientDataSet*>(this);
    // The previous pointer is restored afterwards, also when the filter throws, so a filter check
    // nested inside a predicate search leaves the outer row in place.
    const TRow* saved = self->m_evalRow;
    self->m_evalRow = &row;
    bool ok = false;
    try {
        ok = m_filter.Accept(*this);
    } catch (...) {
        self->m_evalRow = saved;
        throw;
    }
    self->m_evalRow = saved;
    return ok;
}

// The visible rows are rebuilt, and keep stays current when it is still visible; otherwise the
// first row becomes current. Without a filter the list is emptied and its memory freed, because
// m_rows itself serves as the view.
void TClientDataSet::RebuildView(const TRow* keep)
{
    ++m_generation;
    m_view.clear();
    m_viewAll = m_filter.Empty();
    int found = -1;
    if (m_viewAll) {
        m_view.shrink_to_fit();
        if (keep) {
            const std::size_t p = RowPosition(keep);
            found = p < m_rows.size() ? static_cast<int>(p) : -1;
        }
    } else if (const int col = m_filter.EqualsField.empty() ? -1 : FindField(m_filter.EqualsField);
               col >= 0) {
        // A field compared with a value (a profile's rows, at every login): the cells are
        // compared in place. The rows lie apart on the heap; fetching a few rows ahead keeps
        // the pass from waiting on each one.
        constexpr std::size_t kAhead = 8;
        const std::size_t n = m_rows.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                __builtin_prefetch(&m_rows[i + kAhead]->Values[col]);
            TRow* row = m_rows[i].get();
            if (CellEquals(row->Values[col], m_filter.EqualsValue)) {
                if (row == keep)
                    found = static_cast<int>(m_view.size());
                m_view.push_back(row);
            }
        }
    } else {
        for (const auto& row : m_rows) {
            if (Passes(*row)) {
                if (row.get() == keep)
                    found = static_cast<int>(m_view.size());
                m_view.push_back(row.get());
            }
        }
    }
    // bof is set even when keep is restored to a row in the middle.
    SetCurrent(found >= 0 ? found : 0);
    m_bof = true;
    m_eof = ViewSize() == 0;
}

// No row is kept, so the first row of the new view becomes current.
void TClientDataSet::SetFilter(TFilter filter)
{
    CheckBrowse();
    m_filter = std::move(filter);
    RebuildView();
}

// RowLess already breaks ties by Id, so the result is the same whichever sort is used.
void TClientDataSet::SortRows(std::vector<std::unique_ptr<TRow>>& rows, const TClientDataSet& ds)
{
    if (ds.m_indexCol < 0)
        return;
    const auto less = [&ds](const std::unique_ptr<TRow>& a, const std::unique_ptr<TRow>& b) {
        return ds.RowLess(*a, *b);
    };
    // A table read from its file comes in its index's order already (it was written so): one
    // pass tells, where the sort would compare each row some log n times.
    if (std::is_sorted(rows.begin(), rows.end(), less))
        return;
    std::stable_sort(rows.begin(), rows.end(), less);
}

void TClientDataSet::SetIndexFieldName(const std::string& field)
{
    // When the table is inactive the name is only stored and is resolved by CreateDataSet.
    m_indexField = field;
    if (!Active())
        return;
    CheckBrowse();
    m_indexCol = field.empty() ? -1 : FindField(field);
    if (!field.empty() && m_indexCol < 0)
        throw EDatabaseError("Tabelle " + m_name + ": Feld " + field + " nicht gefunden");
    SortRows(m_rows, *this);
    // The current row is noted by pointer before the sort changes places, and found again by
    // RebuildView.
    const TRow* keep = m_cur >= 0 ? ViewAt(m_cur) : nullptr;
    RebuildView(keep);
}

// --- editing ------------------------------------------------------------------------------

std::int64_t TClientDataSet::NextRowId()
{
    // Ids come from the root's counter, so they are unique across the root and all of its nested
    // tables.
    return Root()->m_nextId++;
}

std::unique_ptr<TRow> TClientDataSet::NewRow()
{
    auto row = TRow::Create(m_defs.size(), m_nestedCount);
    row->Id = NextRowId();
    // The nested tables get the root so that their changes go into the root's log.
    CreateNested(*row, Root());
    return row;
}

// Each nested definition gets a child table built from its child definitions and index field; the
// index name is set before CreateDataSet, while the child is still inactive, so it is only stored.
// The parent row pointer stays valid because m_rows moves ownership of the row block, never the
// block itself.
void TClientDataSet::CreateNested(TRow& row, TClientDataSet* root)
{
    if (m_nestedCount == 0)
        return;
    std::size_t k = 0;
    for (const TFieldDef& def : m_defs) {
        if (def.DataType != TFieldType::Nested)
            continue;
        auto child = std::make_unique<TClientDataSet>(def.Name);
        child->FieldDefs = def.ChildDefs;
        child->SetIndexFieldName(def.ChildIndexField);
        child->CreateDataSet();
        child->m_root = root;
        child->m_parentRow = &row;
        row.SetNested(k++, std::move(child));
    }
}

// The new row takes its Id now but enters m_rows only at Post; if the insert is cancelled, that Id
// is not used again. The AfterInsert hook can fill defaults through the fields, since the state is
// already Insert.
void TClientDataSet::Append()
{
    CheckBrowse();
    m_pending = NewRow();
    // Into the buffer's room of the row before: a bulk of appends allocates it once.
    m_buffer.assign(m_pending->Values.begin(), m_pending->Values.end());
    m_state = TDataSetState::Insert;
    if (AfterInsert)
        AfterInsert(*this);
}

void TClientDataSet::Edit()
{
    CheckBrowse();
    CheckCurrent();
    // Only the cells are copied; the nested tables stay with the stored row.
    const TRowValues& values = ViewAt(m_cur)->Values;
    m_buffer.assign(values.begin(), values.end());
    m_state = TDataSetState::Edit;
}

// Runs inside Post while the state is still Edit or Insert, so the hook can write fields into the
// buffer.
void TClientDataSet::Calc()
{
    if (OnCalcFields)
        OnCalcFields(*this);
}

void TClientDataSet::Post()
{
    // The generation is raised even when there is nothing to post.
    ++m_generation;
    CheckActive();
    if (m_state == TDataSetState::Browse)
        return;
    Calc();
    TRow* row = nullptr;
    // The row goes into its sorted place in m_rows. With a filter it enters the view only if it
    // passes; otherwise it is stored but not shown, and the current index stays where it was.
    if (m_state == TDataSetState::Insert) {
        m_pending->Values.Assign(std::move(m_buffer));
        row = m_pending.get();
        const std::size_t at = RowsUpperBound(*row);
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(m_pending));
        Log(TChange::Inserted, row, nullptr, 0);
        m_state = TDataSetState::Browse;
        if (m_viewAll) {
            SetCurrent(static_cast<int>(at));
        } else if (Passes(*row)) {
            const std::size_t v = ViewUpperBound(*row);
            m_view.insert(m_view.begin() + static_cast<std::ptrdiff_t>(v), row);
            SetCurrent(static_cast<int>(v));
        }
    } else {
        // The old values move into a copy without nested slots, which the log keeps; undoing swaps
        // them back.
        row = ViewAt(m_cur);
        auto old = TRow::Create(row->Values.size());
        old->Id = row->Id;
        old->Values.Swap(row->Values);
        // The row has to move only when its index key changed. Example: with keys [A, C, E] and C
        // edited to F, the row is taken out at 1, and its upper bound among [A, E] is 2, so it
        // becomes the last row and the current one.
        const bool moved = m_indexCol >= 0 && old->Values[m_indexCol] != m_buffer[m_indexCol];
        row->Values.Assign(std::move(m_buffer));
        Log(TChange::Modified, row, std::move(old), 0);
        m_state = TDataSetState::Browse;
        if (moved) {
            const std::size_t p = m_viewAll ? static_cast<std::size_t>(m_cur) : RowPosition(row);
            auto owned = std::move(m_rows[p]);
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(p));
            const std::size_t at = RowsUpperBound(*row);
            m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned));
            if (m_viewAll) {
                SetCurrent(static_cast<int>(at));
            } else if (m_view.erase(m_view.begin() + m_cur); Passes(*row)) {
                const std::size_t v = ViewUpperBound(*row);
                m_view.insert(m_view.begin() + static_cast<std::ptrdiff_t>(v), row);
                SetCurrent(static_cast<int>(v));
            } else {
                // When the edited row leaves the view, the row that took its place becomes
                // current; if it was the last, the one before it does.
                SetCurrent(m_cur);
            }
        } else if (!Passes(*row)) {
            m_view.erase(m_view.begin() + m_cur);
            SetCurrent(m_cur);
        }
    }
    m_buffer.clear();
    // Both flags become true only when nothing is visible.
    m_eof = m_bof = ViewSize() == 0;
    if (AfterPost)
        AfterPost(*this);
}

// Cancelling an insert frees the pending row along with its nested tables.
void TClientDataSet::Cancel()
{
    ++m_generation;
    CheckActive();
    if (m_state == TDataSetState::Insert)
        m_pending.reset();
    m_buffer.clear();
    m_state = TDataSetState::Browse;
}

// Deleting during Insert only drops the unsaved row. During Edit the changes are dropped first and
// then the stored row is deleted.
void TClientDataSet::Delete()
{
    ++m_generation;
    CheckActive();
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == TDataSetState::Edit)
        Cancel();
    CheckCurrent();
    // The hook runs in Browse with the row to be deleted still current.
    if (BeforeDelete)
        BeforeDelete(*this);
    CheckBrowse();
    CheckCurrent(); // the hook may have emptied the table
    DeleteCurrent();
}

// The row moves from m_rows into the log entry together with its place in m_rows, so that undo can
// put it back there. The current index stays, so the next row becomes current, or the one before
// it when the last row was removed.
void TClientDataSet::DeleteCurrent()
{
    ++m_generation;
    TRow* row = ViewAt(m_cur);
    const std::size_t p = m_viewAll ? static_cast<std::size_t>(m_cur) : RowPosition(row);
    auto owned = std::move(m_rows[p]);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(p));
    if (!m_viewAll)
        m_view.erase(m_view.begin() + m_cur);
    Log(TChange::Deleted, row, std::move(owned), p);
    SetCurrent(m_cur);
    m_eof = m_bof = ViewSize() == 0;
}

// Removes all rows, whether or not the filter shows them.
void TClientDataSet::EmptyDataSet()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Cancel();
    CheckBrowse();
    // No hooks: emptying is not the deletion of single rows.
    RemoveVisible(true);
}

void TClientDataSet::DeleteVisibleRows()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Cancel();
    CheckBrowse();
    if (BeforeDelete) {
        // The hook sees each row as the current one, from the last to the first.
        while (ViewSize() != 0) {
            Last();
            Delete();
        }
        return;
    }
    RemoveVisible(false);
}

void TClientDataSet::RemoveVisible(bool all)
{
    // One pass over the rows: the visible ones (every one when all) move into the change
    // record, the others close up. Deleting one row at a time would move the rows behind it
    // each time, which is quadratic for a large table.
    all = all || m_viewAll;
    // The view is a subsequence of m_rows in the same order, so j walks it alongside i. Example:
    // rows [r0, r1, r2, r3] with view [r1, r3] give gone = [(1, r1), (3, r3)] and kept = [r0, r2].
    std::vector<std::pair<std::size_t, std::unique_ptr<TRow>>> gone;
    std::vector<std::unique_ptr<TRow>> kept;
    kept.reserve(all ? 0 : m_rows.size() - m_view.size());
    std::size_t j = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (all || (j < m_view.size() && m_rows[i].get() == m_view[j])) {
            gone.emplace_back(i, std::move(m_rows[i]));
            ++j;
        } else {
            kept.push_back(std::move(m_rows[i]));
        }
    }
    m_rows = std::move(kept);
    // Logged from the last to the first, so that undoing (in reverse) puts each row back at
    // the place it had.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        TRow* row = it->second.get();
        Log(TChange::Deleted, row, std::move(it->second), it->first);
    }
    RebuildView();
}

// --- change record ------------------------------------------------------------------------

void TClientDataSet::Log(TChange kind, TRow* row, std::unique_ptr<TRow> owned, std::size_t position)
{
    // The entry records the table that owns the change. Position is used only by deletions; other
    // kinds pass 0.
    Root()->m_log.push_back(TLogEntry{this, kind, row, std::move(owned), position});
}

// The root reports any entry in the log, a nested table only the entries it owns.
bool TClientDataSet::HasChanges() const
{
    const auto& log = Root()->m_log;
    if (!m_root)
        return !log.empty();
    return std::any_of(log.begin(), log.end(),
                       [this](const TLogEntry& e) { return e.Owner == this; });
}

// Counts the whole root log, even when asked of a nested table.
std::size_t TClientDataSet::ChangeCount() const
{
    return Root()->m_log.size();
}

// Rows are not re-sorted here; UndoTo sorts each touched table once at the end. An undone
// insertion moves the row into the entry, so it stays alive as long as the entry.
void TClientDataSet::Undo(TLogEntry& e)
{
    switch (e.Kind) {
    case TChange::Inserted: {
        const std::size_t p = RowPosition(e.Row);
        if (p < m_rows.size()) {
            e.Owned = std::move(m_rows[p]); // freed with the entry, after the whole walk
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(p));
        }
        break;
    }
    case TChange::Modified:
        e.Row->Values.Swap(e.Owned->Values);
        break;
    case TChange::Deleted: {
        // The place is clamped, so a recorded position past the end appends the row.
        const std::size_t p = std::min(e.Position, m_rows.size());
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(p), std::move(e.Owned));
        break;
    }
    }
}

void TClientDataSet::UndoDeletedRun(std::vector<TLogEntry>& run)
{
    // Undone one by one, entry k would be inserted at run[k].Position, above every earlier
    // one; so in the result each row stands at its Position and the others keep their order.
    const std::size_t total = m_rows.size() + run.size();
    // A last position beyond the merged size cannot come from a consistent run, so the entries go
    // back one at a time, each clamped.
    if (run.back().Position >= total) {
        for (auto& e : run)
            Undo(e);
        return;
    }
    std::vector<std::unique_ptr<TRow>> merged;
    merged.reserve(total);
    std::size_t r = 0;
    std::size_t old = 0;
    // With rows [r0, r2] and a run at positions 1 and 3, total 4: i=0 takes r0, i=1 r1, i=2 r2,
    // i=3 r3.
    for (std::size_t i = 0; i < total; ++i) {
        if (r < run.size() && run[r].Position == i)
            merged.push_back(std::move(run[r++].Owned));
        else
            merged.push_back(std::move(m_rows[old++]));
    }
    m_rows = std::move(merged);
}

void TClientDataSet::UndoTo(std::size_t size)
{
    auto& log = Root()->m_log;
    // Each table touched keeps its current row where it can: noted before its rows change.
    std::unordered_map<TClientDataSet*, const TRow*> touched;
    // An entry being undone may own the rows (and nested tables) that older entries name;
    // keep the undone entries alive until the whole walk is over.
    std::vector<TLogEntry> undone;
    while (log.size() > size) {
        TLogEntry e = std::move(log.back());
        log.pop_back();
        TClientDataSet* owner = e.Owner;
        // An unfinished edit or insert of the owner is dropped before its rows change.
        if (owner->m_state != TDataSetState::Browse)
            owner->Cancel();
        touched.try_emplace(owner,
                            owner->m_cur >= 0 && owner->m_cur < static_cast<int>(owner->ViewSize())
                                ? owner->ViewAt(static_cast<std::size_t>(owner->m_cur))
                                : nullptr);
        if (e.Kind == TChange::Deleted) {
            // A run of deletions whose places grow in undo order (as a bulk deletion logs
            // them) goes back in one merge instead of one insertion each.
            std::vector<TLogEntry> run;
            run.push_back(std::move(e));
            // Only deletions of the same table whose places increase join the run, which is the
            // order in which RemoveVisible logs them.
            while (log.size() > size && log.back().Kind == TChange::Deleted &&
                   log.back().Owner == owner && log.back().Position > run.back().Position) {
                run.push_back(std::move(log.back()));
                log.pop_back();
            }
            owner->UndoDeletedRun(run);
            for (auto& r : run)
                undone.push_back(std::move(r));
            continue;
        }
        owner->Undo(e);
        undone.push_back(std::move(e));
    }
    // Each touched table is sorted again, since undone edits may have changed keys, and its noted
    // row is kept when it is still visible. A row whose insertion was undone is no longer found,
    // so the first row becomes current; its pointer is still valid here because undone holds it.
    for (auto [ds, keep] : touched) {
        SortRows(ds->m_rows, *ds);
        ds->RebuildView(keep);
    }
}

// Only the root owns the log, so only the root can discard all changes.
void TClientDataSet::CancelUpdates()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Cancel();
    if (m_root)
        throw EDatabaseError("Tabelle " + m_name +
                             ": Änderungen nur über die obere Tabelle verwerfen");
    UndoTo(0);
}

// A save point is the length of the root's log; RollbackTo undoes the entries added after it. A
// point larger than the current log, as after a save clears it, is refused.
TClientDataSet::TSavePoint TClientDataSet::SavePoint() const
{
    return Root()->m_log.size();
}

void TClientDataSet::RollbackTo(TSavePoint point)
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Cancel();
    if (point > Root()->m_log.size())
        throw EDatabaseError("Tabelle " + m_name + ": ungültiger Sicherungspunkt");
    UndoTo(point);
}

// Logged rows held by the entries are freed here, so the changes can no longer be undone.
void TClientDataSet::ClearLog()
{
    Root()->m_log.clear();
}

// --- files --------------------------------------------------------------------------------

void TClientDataSet::AdoptLoadedRows(std::vector<std::unique_ptr<TRow>> rows, std::int64_t maxId)
{
    // Takes rows built elsewhere; ids continue after the largest loaded one. Each nested table is
    // re-linked to this table as root and to its row, and the rows are sorted if they are not in
    // order yet.
    m_rows = std::move(rows);
    m_nextId = maxId + 1;
    for (auto& row : m_rows) {
        for (std::size_t k = 0; k < row->NestedCount(); ++k) {
            TClientDataSet* child = row->NestedAt(k);
            child->m_root = this;
            child->m_parentRow = row.get();
        }
    }
    SortRows(m_rows, *this);
    RebuildView();
}

void TClientDataSet::LoadFromFile(const std::string& path)
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Cancel();
    // A failed load marks the path as unreadable, so SaveToFile refuses to overwrite it; a later
    // successful load of the same path removes that mark and the set-aside mark.
    try {
        TTableFile::Load(path, *this);
    } catch (...) {
        m_unreadableFile = path;
        throw;
    }
    if (m_unreadableFile == path)
        m_unreadableFile.clear();
    if (m_asideFile == path)
        m_asideFile.clear();
}

void TClientDataSet::SaveToFile(const std::string& path)
{
    // Nested tables are stored through their root.
    if (m_root)
        throw EDatabaseError("Tabelle " + m_name +
                             ": verschachtelte Tabellen werden mit der oberen gespeichert");
    CheckActive();
    // A pending edit or insert is posted first, so the file includes it.
    if (m_state != TDataSetState::Browse)
        Post();
    if (!m_unreadableFile.empty() && m_unreadableFile == path)
        throw ETableFileError(19022, path, "die Datei konnte nicht gelesen werden");
    // Only when still bound to this path, with its file open and present, are the logged changes
    // written; otherwise the whole table is written and the path bound for later saves.
    if (m_boundFile == path && m_file && TTableFile::Exists(path)) {
        if (!m_log.empty())
            m_file->WriteChanges(*this);
    } else {
        m_file.reset();
        if (!m_asideFile.empty() && m_asideFile == path) {
            TTableFile::SetAside(path);
            m_asideFile.clear();
        }
        TTableFile::WriteAll(path, *this);
        m_boundFile = path;
        m_file = std::make_unique<TTableFile>(path);
    }
    // After a save the log is empty, so nothing before it can be undone.
    ClearLog();
}

// The next SaveToFile writes the whole file.
void TClientDataSet::ForgetFile()
{
    m_file.reset();
    m_boundFile.clear();
}

} // namespace riz
