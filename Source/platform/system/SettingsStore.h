#pragma once

#include <QString>
#include <optional>

// The stand-in for the per-user registry and the forms runtime's settings store: INI files in
// the user's configuration folder, shared by Vostra and Tabulo.
//
//  * Registry values: a key path such as "Software\Halvard Technologies\Vostra3\StartUp" maps to
//    the file "Halvard Technologies/Vostra3.ini" (company and product) and the group "StartUp"
//    (whatever follows, '\' becoming '/').
//  * Program settings (window placement and the like): application, section and key map to
//    "Halvard Technologies/Program Settings.ini", group "<application>/<section>".
//
// The folder is $VOSTRA_CONFIG_DIR when set, else the desktop's configuration folder
// (~/.config); tests point it at a temporary folder with setConfigDir().
class SettingsStore {
public:
    static QString configDir();
    static void setConfigDir(const QString& dir);

    static QString registryFile(const QString& keyPath);
    static QString programSettingsFile();

    // Reads a registry text value; nullopt when it does not exist.
    static std::optional<QString> readValue(const QString& keyPath, const QString& name);
    // Writes and flushes a registry text value; false when it could not be stored.
    static bool writeValue(const QString& keyPath, const QString& name, const QString& value);

    static QString getSetting(const QString& application, const QString& section, const QString& key,
                              const QString& defaultValue = QString());
    static bool saveSetting(const QString& application, const QString& section, const QString& key,
                            const QString& value);
};
