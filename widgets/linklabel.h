#pragma once

#include <QLabel>

namespace riz {

// A label that is a link ("?", "Info", "Warum?", "Klicken Sie hier"): a click on the link, or
// Enter or Space while it has the focus, emits linkActivated. It takes the focus by Tab and
// shows it with a focus frame, and a screen reader hears a link it can press. The text
// is HTML with one <a href="..."> link; the accessible name is its plain text unless set.
class TLinkLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLinkLabel)

public:
    explicit TLinkLabel(const QString& html, QWidget* parent = nullptr);

    // What Enter, Space and a screen reader's press do: the link's linkActivated.
    void Activate();
    // The text as a screen reader reads it: the accessible name, else the plain text.
    QString SpokenText() const;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The link in the palette's link colour, readable on the label's background. Qt colours a
    // link once, when the text is read, from the application's palette of that moment.
    void ColourLink();

    QString m_html;
};

} // namespace riz
