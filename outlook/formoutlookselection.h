#pragma once

#include "outlook/outlookimport.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace riz {

class TSortedListView;

// Puts a dialog in the middle of its screen: the main window that owns it may stand in a corner
// or be hidden in the tray.
void CentreOnScreen(QWidget& dialog);

// The name clash dialog the contacts dialog's "Übernehmen" asks.
TAskNameClash& ContactNameClashDialog();

// The two selection dialogs share their look: what was found on the left, what is to be taken
// over on the right, the move buttons between them, "Übernehmen" and "Abbrechen" below. A
// double click on a row moves it to the other list. The rows live in the dialog's
// TImportSelection; the lists show them and give back the indices of the selected rows.
class TFormOutlookSelection : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormOutlookSelection)

public:
    TSortedListView* LVLeft = nullptr;
    TSortedListView* LVRight = nullptr;
    QLabel* LLeft = nullptr;
    QLabel* LRight = nullptr;
    QLabel* LUnreadable = nullptr;          // shown when items were skipped or lost characters
    QPushButton* BtnSelect = nullptr;       // "Auswählen >"
    QPushButton* BtnSelectAll = nullptr;    // "Alle auswählen >>"
    QPushButton* BtnSelectMobile = nullptr; // "Alle mit Handy >" (contacts only)
    QPushButton* BtnRemove = nullptr;       // "< Entfernen"
    QPushButton* BtnRemoveAll = nullptr;    // "<< Alle entfernen"
    QPushButton* BtnTakeOver = nullptr;     // "Übernehmen"
    QPushButton* BtnCancel = nullptr;       // "Abbrechen"

    // The entries that could not be read, by file (UnreadableText; empty: none), and how many
    // lost characters the code page lacks (notes above the buttons when there are any).
    void SetUnreadable(const std::string& unreadable, int lostCharacters = 0);
    // Puts the rows on the lists.
    void UpdateView();

    void BtnSelectClick();
    void BtnRemoveClick();

protected:
    struct TTexts
    {
        QString Caption, Left, Right;
        QStringList Columns;
        std::vector<int> Widths;
        int DateColumn = -1;
        bool MobileButton = false;
        int NothingSelected = 0; // error text id
    };
    TFormOutlookSelection(const TTexts& texts, QWidget* parent);

    virtual std::vector<QStringList> LeftRows() const = 0;
    virtual std::vector<QStringList> RightRows() const = 0;
    virtual void MoveRight(const std::vector<int>& rows) = 0;
    virtual void MoveLeft(const std::vector<int>& rows) = 0;
    virtual void MoveAllRight() = 0;
    virtual void MoveAllLeft() = 0;
    virtual void MoveMobileRight() {}
    virtual void TakeOver() = 0;

    void showEvent(QShowEvent* event) override;

private:
    static std::vector<int> SelectedRows(const TSortedListView& list);
    static void Fill(TSortedListView& list, const std::vector<QStringList>& rows);

    int m_nothingSelected = 0;
};

// A selection dialog over the rows of one kind: the moves work on its Selection, the lists show
// the cells of each row.
template <typename TSelection, typename TRow>
class TFormOutlookSelectionOf : public TFormOutlookSelection
{
public:
    TSelection Selection;

protected:
    using TCells = QStringList (*)(const TRow&);
    TFormOutlookSelectionOf(const TTexts& texts, std::vector<TRow> found, TCells cells,
                            QWidget* parent)
        : TFormOutlookSelection(texts, parent), m_cells(cells)
    {
        Selection.Left = std::move(found);
        Selection.SortLeft();
    }

    std::vector<QStringList> LeftRows() const override { return Rows(Selection.Left); }
    std::vector<QStringList> RightRows() const override { return Rows(Selection.Right); }
    void MoveRight(const std::vector<int>& rows) override { Selection.MoveRight(rows); }
    void MoveLeft(const std::vector<int>& rows) override { Selection.MoveLeft(rows); }
    void MoveAllRight() override { Selection.MoveAllRight(); }
    void MoveAllLeft() override { Selection.MoveAllLeft(); }

private:
    std::vector<QStringList> Rows(const std::vector<TRow>& rows) const
    {
        std::vector<QStringList> out;
        out.reserve(rows.size());
        for (const TRow& row : rows)
            out.push_back(m_cells(row));
        return out;
    }

    TCells m_cells;
};

// "Kontakte übernehmen": contacts found on the left (LVAddressBook), those to take over into
// the address book on the right (LVAddressBookCopy). DialogDriver kind "TFormOutlookContacts".
class TFormOutlookContacts final : public TFormOutlookSelectionOf<TContactSelection, TFoundContact>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormOutlookContacts)

public:
    explicit TFormOutlookContacts(std::vector<TFoundContact> found, QWidget* parent = nullptr);

    TSortedListView* LVAddressBook = nullptr;
    TSortedListView* LVAddressBookCopy = nullptr;

    int Execute();

protected:
    void MoveMobileRight() override;
    void TakeOver() override;
};

// "Kalender übernehmen": appointments found on the left (LVRemindList), those to take over into
// the event list on the right (LVRemindListCopy). DialogDriver kind "TFormOutlookCalendar".
class TFormOutlookCalendar final
    : public TFormOutlookSelectionOf<TCalendarSelection, TFoundAppointment>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormOutlookCalendar)

public:
    explicit TFormOutlookCalendar(std::vector<TFoundAppointment> found, QWidget* parent = nullptr);

    TSortedListView* LVRemindList = nullptr;
    TSortedListView* LVRemindListCopy = nullptr;

    int Execute();

protected:
    void TakeOver() override;
};

} // namespace riz
