/*
 * Reads and writes text settings under the main key plus a section through SettingsStore, and
 * keeps the recent-files list in the MRU section as MRU0 to MRU3. Each MRU method first resets the
 * main key to mainKey(), replacing any key set before. AddItemToMRU reads the stored list,
 * reorders it and writes it back whole.
 */
#include "CRegistry.h"

#include "AppError.h"
#include "system/SettingsStore.h"

namespace {
// Values this long never fitted the read buffer and have always read as empty.
constexpr int kReadLimit = 2048;
} // namespace

void CRegistry::setRegMainKey(const QString& strKey) {
    // Makes sure the key ends in exactly one backslash, so "A" and "A\" both give "A\", ready for
    // a section to be appended.
    m_mainKey = strKey.endsWith(QLatin1Char('\\')) ? strKey : strKey + QLatin1Char('\\');
}

bool CRegistry::CheckMainKey() const {
    if (m_mainKey.trimmed().isEmpty())
        throw AppError(25000, QStringLiteral("KDL_Registry"),
                       QStringLiteral("The main registry key must be set before accessing the registry"));
    return true;
}

void CRegistry::WriteRegistry(const QString& strSection, const QString& strKey, const QString& strValue) {
    TryWriteRegistry(strSection, strKey, strValue);
}

bool CRegistry::TryWriteRegistry(const QString& strSection, const QString& strKey, const QString& strValue) {
    CheckMainKey();
    return SettingsStore::writeValue(m_mainKey + strSection, strKey, strValue);
}

QString CRegistry::ReadRegistry(const QString& strSection, const QString& strKey, const QString& strDefault) {
    QString result;
    if (CheckMainKey()) {
        result = SettingsStore::readValue(m_mainKey + strSection, strKey).value_or(QString());
        // An over-long value is cleared before the default is applied, so it falls back to the
        // default.
        if (result.size() >= kReadLimit) result.clear();
    }
    // The default replaces only an empty value; when the default is null, the call answers an
    // empty string.
    if (result.isEmpty() && !strDefault.isNull()) result = strDefault;
    return result;
}

void CRegistry::WriteMRU() {
    setRegMainKey(mainKey());
    for (int i = 0; i < MaxMRU(); ++i) {
        const QString entry = m_mru[size_t(i)].trimmed();
        // A blank entry is stored as one space; ReadMRU trims it back to empty.
        WriteRegistry(QStringLiteral("MRU"), QStringLiteral("MRU%1").arg(i),
                      entry.isEmpty() ? QStringLiteral(" ") : entry);
    }
}

void CRegistry::ReadMRU() {
    setRegMainKey(mainKey());
    for (int i = 0; i < MaxMRU(); ++i)
        m_mru[size_t(i)] =
            ReadRegistry(QStringLiteral("MRU"), QStringLiteral("MRU%1").arg(i), QString()).trimmed();
}

void CRegistry::AddItemToMRU(const QString& strItem) {
    ReadMRU();
    const QString item = strItem.trimmed();
    int found = -1;
    for (int i = 0; i < MaxMRU() && found < 0; ++i)
        if (m_mru[size_t(i)].trimmed().compare(item, Qt::CaseInsensitive) == 0) found = i;
    // found is 0 when the item is already first, and the list is then written back unchanged.
    if (found != 0) {
        // Not found: everything moves down and the oldest entry drops out.
        for (int j = found > 0 ? found : MaxMRU() - 1; j >= 1; --j)
            m_mru[size_t(j)] = m_mru[size_t(j - 1)];
        m_mru[0] = item;
    }
    WriteMRU();
}

QString CRegistry::GetMRUItem(int Index) const {
    return Index >= 0 && Index < MaxMRU() ? m_mru[size_t(Index)] : QString();
}
