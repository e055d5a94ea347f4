#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace riz {

// The folder name dialog: "Name wählen:", "Geben Sie bitte einen Namen ein:", the name field
// (its whole text selected when shown), "OK" and "Abbrechen". Escape and "Abbrechen" clear the
// field and cancel.
class TFormRenameFolder final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormRenameFolder)

public:
    explicit TFormRenameFolder(QWidget* parent = nullptr);

    QLineEdit* EName = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the dialog with the name (DialogDriver kind "TFormRenameFolder"); true with the entered
// name on "OK". A queued ModalHook answer of that kind gives 1 and the name as its text, or 0.
bool AskFolderName(std::string& name);

} // namespace riz
