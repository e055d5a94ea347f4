#pragma once

#include "account/yaforms.h"

#include <QDialog>

namespace riz {

// The list of the profile's postal addresses with "Neue Adresse", "Ändern" and "Löschen".
class TFormYAAddressBook final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormYAAddressBook)

public:
    explicit TFormYAAddressBook(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormYAAddressBook"

    TNameListControls Controls; // List, BtnNew, BtnChange, BtnDelete, BtnClose

    void BtnNewClick();
    void BtnChangeClick();
    void BtnDeleteClick();

private:
    bool RunAddressDialog();
};

} // namespace riz
