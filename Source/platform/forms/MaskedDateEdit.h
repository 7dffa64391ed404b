#pragma once

#include <QDateTime>
#include <QLineEdit>
#include <QString>

// The masked date box of the data-entry windows. While it is edited it shows its input pattern,
// "__-__-____   __:__" when empty, and takes digits only; when it is not being edited and holds a
// valid date it shows that date in its display form ("25-Jun-2008   14:30", English month names
// whatever the desktop's language). A click into an empty box starts it at its first place.
//
// What the program reads and compares is maskedText(): the text as typed, separators and
// placeholders included, whatever is on show. Dates are read from it by the program's date format.
//
// GotFocus and LostFocus come when the focus moves into the box from another place of its window
// and out of it to another place (FocusWatch); a box of the window's own, shown while the box has
// the focus, is neither, and the box stays as it is being edited.
class MaskedDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedDateEdit(QWidget* parent = nullptr);

    // The input pattern in Qt's mask characters ('9' a digit) and the placeholder character.
    void setMaskPattern(const QString& pattern, QChar placeholder = QLatin1Char('_'));
    QString maskPattern() const { return m_pattern; }
    // Qt date-time format of the display while not edited; empty shows the typed text always.
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return m_displayFormat; }

    // The text as typed, e.g. "25-06-2008   14:30" or "__-__-____   __:__".
    QString maskedText() const;
    // Sets the typed text; an empty text or the empty pattern clears the box.
    void setMaskedText(const QString& text);
    // The text of an empty box.
    QString emptyText() const;
    bool isEmpty() const { return maskedText() == emptyText(); }

    // The date the box holds under the program's date format; invalid when it holds none.
    QDateTime dateTime() const;
    void setDateTime(const QDateTime& value);

    // True while the display form is on show (the box is not being edited).
    bool showsDisplayForm() const { return m_displayShown; }

signals:
    // The typed text changed, by the user or by the program.
    void Change();
    void GotFocus();
    void LostFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showDisplayForm();
    void showTypedForm();
    void refreshDisplay();
    void onTextChanged();
    void onLeft();

    QString m_pattern;
    QChar m_placeholder;
    QString m_displayFormat;
    QString m_typedWhileShown; // the typed text while the display form is on show
    bool m_displayShown = false;
    bool m_swapping = false;
    QString m_lastTyped;
};
