#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace riz {

class TSortedListView;

// The city choice after a postal code and city the service does not know: one line per
// candidate row (postal code, city).
class TFormSelectCity final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSelectCity)

public:
    explicit TFormSelectCity(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormSelectCity"

    TSortedListView* LVCities = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();
};

// The quarter choice of an address whose postal code and city have several quarters.
class TFormNeighborhood final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormNeighborhood)

public:
    explicit TFormNeighborhood(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormNeighborhood"

    QLabel* LAddress = nullptr;
    TSortedListView* LVQuarters = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();
};

// The neighbourhood check of the address dialog's German address, with the two dialogs above;
// a city choice corrects the two fields.
bool CheckNeighborhood(QLineEdit& city, QLineEdit& postalCode, QWidget* parent);

} // namespace riz
