/*
 * Maps backslash-separated registry key paths and application, section and key triples onto INI
 * files under one configuration folder. Each registry call resolves its file and group with
 * locate(), then reads or writes through a fresh QSettings. Writes create the folder first and
 * report failure from the sync status. The folder is chosen anew on every call, so setConfigDir()
 * takes effect for all later calls.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Empty unless setConfigDir() was called; when set, it wins over the environment variable.
QString g_configDir;

constexpr char kCompany[] = "Halvard Technologies";

struct Location {
    QString file;
    QString group;
};

// "Software\X\Prod\StartUp" drops the leading "Software" (any case) and gives the file
// "X/Prod.ini" with group "StartUp". A one-part path "Prod" gets the company name prepended,
// giving "<company>/Prod.ini" and no group.
Location locate(const QString& keyPath) {
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    // Company and product name the file; a key path shorter than that still gets a file of its own.
    while (parts.size() < 2)
        parts.prepend(QString::fromLatin1(kCompany));
    const QString file = SettingsStore::configDir() + QLatin1Char('/') + parts[0] + QLatin1Char('/') +
                         parts[1] + QStringLiteral(".ini");
    // Parts past the second become nested QSettings groups joined by '/'.
    return {file, parts.mid(2).join(QLatin1Char('/'))};
}

// sync() writes pending changes; the status then tells whether the write or a parse failed.
bool flush(QSettings& s) {
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace

QString SettingsStore::configDir() {
    if (!g_configDir.isEmpty()) return g_configDir;
    const QString env = qEnvironmentVariable("VOSTRA_CONFIG_DIR");
    if (!env.isEmpty()) return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void SettingsStore::setConfigDir(const QString& dir) {
    g_configDir = dir;
}

QString SettingsStore::registryFile(const QString& keyPath) {
    return locate(keyPath).file;
}

QString SettingsStore::programSettingsFile() {
    return configDir() + QLatin1Char('/') + QLatin1String(kCompany) + QStringLiteral("/Program Settings.ini");
}

std::optional<QString> SettingsStore::readValue(const QString& keyPath, const QString& name) {
    const Location loc = locate(keyPath);
    QSettings s(loc.file, QSettings::IniFormat);
    const QString key = loc.group.isEmpty() ? name : loc.group + QLatin1Char('/') + name;
    // Checking first keeps a missing value apart from one stored as empty text.
    if (!s.contains(key)) return std::nullopt;
    const QVariant v = s.value(key);
    // A hand-edited "a,b" reads back as a list; keep it as the text that was typed.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool SettingsStore::writeValue(const QString& keyPath, const QString& name, const QString& value) {
    const Location loc = locate(keyPath);
    // The folder is made first, so the file can be written into a fresh configuration folder.
    QDir().mkpath(QFileInfo(loc.file).absolutePath());
    QSettings s(loc.file, QSettings::IniFormat);
    s.setValue(loc.group.isEmpty() ? name : loc.group + QLatin1Char('/') + name, value);
    return flush(s);
}

QString SettingsStore::getSetting(const QString& application, const QString& section, const QString& key,
                                  const QString& defaultValue) {
    // Only reads, so no folder is created; a missing key gives defaultValue.
    QSettings s(programSettingsFile(), QSettings::IniFormat);
    return s.value(application + QLatin1Char('/') + section + QLatin1Char('/') + key, defaultValue)
        .toString();
}

bool SettingsStore::saveSetting(const QString& application, const QString& section, const QString& key,
                                const QString& value) {
    QDir().mkpath(QFileInfo(programSettingsFile()).absolutePath());
    QSettings s(programSettingsFile(), QSettings::IniFormat);
    s.setValue(application + QLatin1Char('/') + section + QLatin1Char('/') + key, value);
    return flush(s);
}
