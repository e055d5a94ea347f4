#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace riz {

// "Neuer Kontakt": what to do with an imported contact whose name the address book already
// has (as a contact, or as a distribution list). The dialog's result says it; the name field
// holds the name to use (a new one after "umbenennen", else the name as it came).
class TFormWhatDoWithContact final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormWhatDoWithContact)

public:
    // The dialog's results (the values of the old dialog results).
    enum TResult
    {
        mrOk = 1,       // "Bestehenden Kontakt ersetzen", or "OK" after "umbenennen"
        mrCancel = 2,   // the frame's close button or Escape
        mrIgnore = 5,   // "Den neuen Kontakt ignorieren"
        mrNoToAll = 9,  // "Alle ignorieren"
        mrYesToAll = 10 // "Alle ersetzen"
    };

    // clashWithGroup: the name is a distribution list's; the text says so and the replace
    // button reads "Bestehende Gruppe Löschen".
    TFormWhatDoWithContact(const std::string& name, bool clashWithGroup, QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormWhatDoWithContact"; one of TResult

    // Runs the dialog; name becomes the name field's text. Returns one of TResult.
    static int Ask(std::string& name, bool clashWithGroup);

    std::string Name() const;

    QLabel* LText = nullptr;
    QLineEdit* EName = nullptr;
    QPushButton* BtnRename = nullptr;
    QPushButton* BtnReplace = nullptr;
    QPushButton* BtnIgnore = nullptr;
    QPushButton* BtnReplaceAll = nullptr;
    QPushButton* BtnIgnoreAll = nullptr;
    QPushButton* BtnOK = nullptr;     // shown while renaming
    QPushButton* BtnCancel = nullptr; // shown while renaming

    void BtnRenameClick();
    void BtnOKClick();
    void BtnCancelClick();

private:
    void ShowChoices(bool choices);

    std::string m_name;
};

} // namespace riz
