#pragma once

#include <QLineEdit>

namespace riz {

// A value the user reads and may copy (an account number, an amount, a figure): read-only, a Tab
// stop whose text Tab selects whole and Ctrl+C copies, shown with a focus frame. A screen reader
// meets a read-only field named by its caption, the label whose buddy it is. A plain label would
// be read apart from its caption and could not be reached by Tab.
// Framed: a box of a form (the bank transfer); frameless: a value standing in the text, which
// keeps the look of a label (the window's background shows through).
class TValueField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TValueField)

public:
    explicit TValueField(QWidget* parent = nullptr, bool framed = true);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Selects the value without the blanks that pad it to its box (a form's fixed widths), so
    // that Ctrl+C copies the account number, not the account number and six blanks. Tab does it.
    void SelectValue();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace riz
