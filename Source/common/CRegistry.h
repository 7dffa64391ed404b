#pragma once

#include <QString>
#include <array>

// Text settings under one main key of the user's registry stand-in, and the list of the four
// most recently used survey databases. Each user makes a short-lived instance, sets the main
// key and reads or writes; the settings store itself is the only shared state.
class CRegistry {
public:
    static QString mainKey() { return QStringLiteral("Software\\Halvard Technologies\\Vostra3\\"); }

    void setRegMainKey(const QString& strKey);
    const QString& RegMainKey() const { return m_mainKey; }

    // Failures to write are not reported (settings are a convenience); TryWriteRegistry tells.
    void WriteRegistry(const QString& strSection, const QString& strKey, const QString& strValue);
    bool TryWriteRegistry(const QString& strSection, const QString& strKey, const QString& strValue);
    QString ReadRegistry(const QString& strSection, const QString& strKey,
                         const QString& strDefault = QString());

    void WriteMRU();
    void AddItemToMRU(const QString& strItem);
    void ReadMRU();
    static int MaxMRU() { return 4; }
    QString GetMRUItem(int Index) const;

private:
    bool CheckMainKey() const; // raises 25000 when the main key is not set

    QString m_mainKey;
    std::array<QString, 4> m_mru;
};
