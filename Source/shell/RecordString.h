#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The one codec of the record strings and record keys of the data-entry windows: values joined
// with "|". A value may hold any text, "|" included: inside a value a backslash is written "\\"
// and a bar "\|", so splitting gives back exactly the values that were joined. Texts without
// either character (every record key, every number) look the same as plain "|"-joined text.
//
// Record strings are only the adapter through which callers of the record editors' text entries
// (AddRecord, setRecKey) reach them; windows hand the editors typed values. RecordValues reads
// the values of a split record with the errors the editors raise.
class RecordString {
public:
    static QString join(const QStringList& values);
    static QStringList split(const QString& record);
    static QString escape(const QString& value);
};

// The values of one record string, read by position (1 is the first) as their types:
//   a position with no value fails with 9 "Subscript out of range";
//   a value that does not read as the type asked for fails with 13 "Type mismatch".
// Errors carry the source given.
class RecordValues {
public:
    explicit RecordValues(QStringList values, QString source = QString())
        : m_values(std::move(values)), m_source(std::move(source)) {}
    static RecordValues fromRecord(const QString& record, const QString& source = QString()) {
        return RecordValues(RecordString::split(record), source);
    }

    int size() const { return int(m_values.size()); }
    const QStringList& values() const { return m_values; }

    const QString& text(int position) const;
    qint64 whole(int position) const;
    double number(int position) const;     // decimal point, whatever the desktop's language
    bool yesNo(int position) const;        // "True"/"False" in any case, or a whole number (0 is false)
    QDateTime keyDate(int position) const; // "25-Jun-2008 14:30"

    // The same rules for one text.
    static qint64 toWhole(const QString& text, const QString& source = QString());
    static double toNumber(const QString& text, const QString& source = QString());
    static bool toYesNo(const QString& text, const QString& source = QString());
    static QDateTime toKeyDate(const QString& text, const QString& source = QString());
    static QString fromYesNo(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

private:
    QStringList m_values;
    QString m_source;
};
