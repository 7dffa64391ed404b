#include "MaskedDateEdit.h"

#include "FocusWatch.h"
#include "system/ProgramDateFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>

MaskedDateEdit::MaskedDateEdit(QWidget* parent) : QLineEdit(parent) {
    // Each place of the pattern keeps its width, so the placeholders read as separate places.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(font().pointSizeF());
    setFont(fixed);
    connect(this, &QLineEdit::textChanged, this, &MaskedDateEdit::onTextChanged);
    setMaskPattern(QStringLiteral("99-99-9999   99:99"));
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(20, QLatin1Char('0'))));
    setDisplayFormat(QStringLiteral("dd-MMM-yyyy   HH:mm"));
    auto* watch = new FocusWatch(this);
    connect(watch, &FocusWatch::entered, this, &MaskedDateEdit::GotFocus);
    connect(watch, &FocusWatch::left, this, &MaskedDateEdit::onLeft);
}

void MaskedDateEdit::setMaskPattern(const QString& pattern, QChar placeholder) {
    m_pattern = pattern;
    m_placeholder = placeholder;
    m_swapping = true;
    m_displayShown = false;
    setInputMask(pattern + QLatin1Char(';') + placeholder);
    setText(QString());
    m_swapping = false;
    m_lastTyped = maskedText();
    refreshDisplay();
}

void MaskedDateEdit::setDisplayFormat(const QString& format) {
    m_displayFormat = format;
    refreshDisplay();
}

QString MaskedDateEdit::emptyText() const {
    // Every mask character that takes input shows the placeholder; the rest are separators.
    static const QString inputChars = QStringLiteral("AaNnXx90Dd#HhBb");
    QString out;
    bool escaped = false;
    for (QChar c : m_pattern) {
        if (escaped) {
            out += c;
            escaped = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('!')) {
            continue;
        } else {
            out += inputChars.contains(c) ? m_placeholder : c;
        }
    }
    return out;
}

QString MaskedDateEdit::maskedText() const {
    return m_displayShown ? m_typedWhileShown : displayText();
}

void MaskedDateEdit::setMaskedText(const QString& text) {
    const bool wasShown = m_displayShown;
    if (wasShown) showTypedForm();
    setText(text == emptyText() ? QString() : text);
    if (wasShown || !hasFocus()) refreshDisplay();
}

QDateTime MaskedDateEdit::dateTime() const {
    return ProgramDateFormat::parse(maskedText());
}

void MaskedDateEdit::setDateTime(const QDateTime& value) {
    if (!value.isValid()) {
        setMaskedText(QString());
        return;
    }
    // The pattern is day-first with a time; write the digits in that order.
    setMaskedText(QLocale::c().toString(value, QStringLiteral("ddMMyyyyHHmm")));
}

void MaskedDateEdit::refreshDisplay() {
    if (hasFocus() || m_displayFormat.isEmpty()) {
        if (m_displayShown) showTypedForm();
        return;
    }
    const QDateTime value = dateTime();
    if (value.isValid()) {
        showDisplayForm();
    } else if (m_displayShown) {
        showTypedForm();
    }
}

void MaskedDateEdit::showDisplayForm() {
    const QString typed = maskedText();
    const QDateTime value = ProgramDateFormat::parse(typed);
    m_swapping = true;
    m_typedWhileShown = typed;
    m_displayShown = true;
    setInputMask(QString());
    setText(ProgramDateFormat::formatFixed(value, m_displayFormat));
    m_swapping = false;
}

void MaskedDateEdit::showTypedForm() {
    if (!m_displayShown) return;
    m_swapping = true;
    const QString typed = m_typedWhileShown;
    m_displayShown = false;
    setInputMask(m_pattern + QLatin1Char(';') + m_placeholder);
    setText(typed == emptyText() ? QString() : typed);
    m_swapping = false;
}

void MaskedDateEdit::onTextChanged() {
    if (m_swapping) return;
    const QString now = maskedText();
    if (now == m_lastTyped) return;
    m_lastTyped = now;
    emit Change();
}

void MaskedDateEdit::focusInEvent(QFocusEvent* event) {
    showTypedForm();
    QLineEdit::focusInEvent(event);
}

void MaskedDateEdit::onLeft() {
    emit LostFocus();
    refreshDisplay();
}

void MaskedDateEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // A date is typed from its day on: digits typed after a click into the middle of an empty box
    // would fill the time first and fall off its end.
    if (event->button() == Qt::LeftButton && isEmpty()) home(false);
}

void MaskedDateEdit::keyPressEvent(QKeyEvent* event) {
    // A pasted date in any form the program reads ("2008-06-25 14:30", "25 Jun 2008 14:30") fills
    // the box; anything else is fitted into the pattern as typing it would be (digits only).
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        const QString pasted = QApplication::clipboard()->text().trimmed();
        const QDateTime value = ProgramDateFormat::parse(pasted);
        if (value.isValid()) {
            setDateTime(value);
            end(false);
            return;
        }
        for (QChar c : pasted) {
            if (!c.isDigit() && !emptyText().contains(c)) {
                QApplication::beep();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}
