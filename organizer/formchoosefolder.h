#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace riz {

class TFolderNode;

// "Verschieben nach...": the folders of one program folder as a tree, the folders that can take
// what is moved chosen by the arrow keys or the mouse, "OK" and "Abbrechen". The keyboard's way
// of moving messages and folders, which the mouse moves by dragging.
class TFormChooseFolder final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormChooseFolder)

public:
    using TAccepts = std::function<bool(const TFolderNode*)>;

    explicit TFormChooseFolder(QWidget* parent = nullptr);
    // Fills the tree with root and its subfolders, all open; "OK" is enabled on the folders
    // accepts takes. The first of them is current.
    void Fill(const TFolderNode& root, const TAccepts& accepts);
    // The path of the current folder ("Gesendete SMS;Kunden;"); empty when it takes nothing.
    std::string ChosenPath() const;

    QLabel* LText = nullptr;
    QTreeWidget* TVFolders = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    void CurrentChanged(QTreeWidgetItem* item);
};

// Asks where to (DialogDriver kind "TFormChooseFolder"), with text as the dialog's question;
// true with the chosen folder's path on "OK". A queued ModalHook answer of that kind gives 1 and
// the path as its text, or 0.
bool ChooseFolder(const TFolderNode& root, const TFormChooseFolder::TAccepts& accepts,
                  const QString& text, std::string& path);

} // namespace riz
