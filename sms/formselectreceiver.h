#pragma once

#include <QDialog>
#include <string>

class QPushButton;

namespace riz {

class TSortedListView;

// "Empfängerauswahl": an entry of the receiver field that fits several contacts or lists; the
// contacts whose name contains it, then the lists whose name begins with it, to pick one.
class TFormSelectReceiver final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSelectReceiver)

public:
    explicit TFormSelectReceiver(const std::string& entry, QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormSelectReceiver"

    // Runs the dialog; true with the chosen name in entry, false on "Abbrechen".
    static bool Choose(std::string& entry);

    TSortedListView* LVNames = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    const std::string& Chosen() const { return m_chosen; }
    void BtnOKClick(); // also a double click on a row

private:
    std::string m_chosen;
};

} // namespace riz
