// Prepares a desktop for a first look at Vostra: makes the demo survey database when it does not
// exist yet and, when the user has no recent database, records it as the first one so that
// Vostra opens it at start.

#include "CRegistry.h"
#include "SurveySchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vostra"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = folder + QStringLiteral("/Demo Survey.db3");
    try {
        if (!QFileInfo::exists(path)) {
            QDir().mkpath(folder);
            SurveySchema::createDemoDatabase(path);
            std::printf("Demo survey database made: %s\n", qPrintable(path));
        }
        CRegistry registry;
        registry.ReadMRU();
        if (registry.GetMRUItem(0).isEmpty()) registry.AddItemToMRU(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The demo survey database could not be made: %s\n", e.what());
        return 1;
    }
    return 0;
}
