#pragma once

#include "connection/settingschecks.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace riz {

// The installation's settings: the profiles on this computer and which one opens at start,
// the connection speed and proxy, and the autostart entry. "OK" stores the fields; profiles
// added or removed and a successful automatic detection are stored at once.
class TFormSettings final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSettings)

public:
    // The tabs, in their order.
    enum TTab
    {
        tsUsers,
        tsConnection,
        tsOther
    };

    explicit TFormSettings(QWidget* parent = nullptr);
    ~TFormSettings() override;

    // Shows the dialog unless one is open already (then nothing happens and the result is
    // Rejected). Tests drive it through DialogDriver, kind "TFormSettings".
    static int ShowSettings(int tab = tsUsers);
    int Execute();

    // Runs the welcome-credits dialog for the profile whose row is current, after a new profile
    // was added here. Empty until that dialog is part of the program; the program installs it.
    static std::function<void()> RunWelcomeCredits;
    // Called after each settings dialog closed (the tray's autostart check mark follows it).
    static std::function<void()> AfterClose;

    QTabWidget* PageControl = nullptr;
    // "Benutzer"
    QListWidget* ListBoxUsers = nullptr;
    QPushButton* BtnNewUser = nullptr;
    QPushButton* BtnRemoveUser = nullptr;
    QRadioButton* RadioButtonPrompt = nullptr;
    QRadioButton* RadioButtonDefault = nullptr;
    QComboBox* DropDownListUsers = nullptr;
    // "Internet Verbindung"
    QComboBox* DropDownListSpeed = nullptr;
    QRadioButton* RBInetConnectionDirect = nullptr;
    QRadioButton* RBInetConnectionProxy = nullptr;
    QRadioButton* RBProxyHttp = nullptr;
    QRadioButton* RBProxySocks4 = nullptr;
    QRadioButton* RBProxySocks4a = nullptr;
    QRadioButton* RBProxySocks5 = nullptr;
    QRadioButton* RBProxySocks5h = nullptr;
    QLabel* LProxyAddress = nullptr;
    QLineEdit* EProxyAddress = nullptr;
    QLabel* LProxyPort = nullptr;
    QLineEdit* EProxyPort = nullptr;
    QLabel* LProxyUserCode = nullptr;
    QLineEdit* EProxyUserCode = nullptr;
    QLabel* LProxyPassword = nullptr;
    QLineEdit* EProxyPassword = nullptr;
    QPushButton* BtnAutoDetect = nullptr;
    // "Sonstiges"
    QCheckBox* CBAutoStart = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();
    void BtnNewUserClick();
    void BtnRemoveUserClick();
    void BtnAutoDetectClick();
    void RadioButtonPromptOrDefaultClick();
    void RBInetConnectionClick();

    // The connection tab as the fields stand.
    TProxyFields ProxyFields() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FillProfileLists(const std::string& choice);
    void UpdateProfileControls();
    void FillConnection();
    void SelectDefaultUser(const std::string& email);
    std::string SelectedDefaultUser() const;

    int m_lastListKey = 0;
};

// The settings dialog while it is open.
extern TFormSettings* FormSettings;

} // namespace riz
