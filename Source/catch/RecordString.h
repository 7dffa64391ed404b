#pragma once

#include <QString>
#include <QStringList>

// The record strings and record keys of the data-entry windows: values joined with "|". A value
// may hold any text, "|" included: inside a value a backslash is written "\\" and a bar "\|", so
// splitting gives back exactly the values that were joined. Texts without either character (every
// record key, every number) look the same as plain "|"-joined text.
class RecordString {
public:
    static QString join(const QStringList& values);
    static QStringList split(const QString& record);
    static QString escape(const QString& value);
};
