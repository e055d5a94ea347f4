#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QDialog;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace riz {

// Pieces the your-account dialogs share.

// A bold heading.
QLabel* MakeHeading(QWidget* parent, const QString& text);
// A text that wraps at the dialog's width.
QLabel* MakeNote(QWidget* parent, const QString& text);

// A line edit with a maximum length (0: none).
QLineEdit* MakeEdit(QWidget* parent, int maxLength);

// An edit that is enabled has a white background, a disabled one the dialog's colour.
void SetEditEnabled(QLineEdit* edit, bool enabled);

// The name of an address or payment info: "Vorschlag:" with a read-only field holding the
// proposal, or "Anderer:" with a field of the user's own.
class TNameChoice final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TNameChoice)

public:
    TNameChoice(QDialog* dialog, const QString& heading);

    QGroupBox* Box = nullptr;
    QRadioButton* RBProposal = nullptr;
    QLineEdit* EProposal = nullptr;
    QRadioButton* RBOther = nullptr;
    QLineEdit* EOther = nullptr;

    void SetProposal(const std::string& proposal);
    // The proposal when "Vorschlag:" is selected, else the other field.
    std::string Chosen() const;
    // Both fields empty and "Vorschlag:" selected.
    void Clear();
    // "Vorschlag:" when the proposal equals the stored name (exact), else "Anderer:" with it.
    void Show(const std::string& storedName);

private:
    void Update();
};

std::string Text(const QLineEdit* edit);

// The list dialogs of addresses and payment infos: a heading over a list of names, the buttons
// new, "Ändern" and "Löschen" beside it, "Schließen" below.
struct TNameListControls
{
    QListWidget* List = nullptr;
    QPushButton* BtnNew = nullptr;
    QPushButton* BtnChange = nullptr;
    QPushButton* BtnDelete = nullptr;
    QPushButton* BtnClose = nullptr;
};
void SetUpNameListDialog(QDialog* dialog, const QString& caption, const QString& heading,
                         const QString& newCaption, TNameListControls& controls);
void FillNameList(QListWidget* list, const std::vector<std::string>& names);
// The chosen line's name; false, and the error messageId, when no line is chosen.
bool ChosenListName(const QListWidget* list, int messageId, std::string& name);

} // namespace riz
