/*
 * Maps topic numbers to tree-node keys and data-entry window names, and tree keys back to topics,
 * through two tables indexed by topic.
 */
#include "ExplorerTopic.h"

namespace ExplorerTopics {

namespace {
const char* const kTreeKeys[kCount] = {"frmCatchSurveys2002", "frmEffortProfiles2002", "frmGearCounts2002",
                                       "frmAreaOpenings2002"};
// Kept in the same order as kTreeKeys, since both are indexed by topic number.
const char* const kWindows[kCount] = {"frmCatchSurveys2002", "frmEffortProfile2002", "frmGearCounts2002",
                                      "frmFisheryOpenings2002"};
} // namespace

QString treeKey(long topic) {
    return topic >= 0 && topic < kCount ? QString::fromLatin1(kTreeKeys[topic]) : QString();
}
QString surveyDataKey() {
    return QStringLiteral("Survey_Data");
}
QString databaseKey() {
    return QStringLiteral("Vostra_Database");
}

// Only tree keys match, case-sensitively: the window name "frmEffortProfile2002" gives -1.
long fromTreeKey(const QString& key) {
    for (int i = 0; i < kCount; ++i)
        if (key == QLatin1String(kTreeKeys[i])) return i;
    return -1;
}

QString dataEntryWindow(long topic) {
    return topic >= 0 && topic < kCount ? QString::fromLatin1(kWindows[topic]) : QString();
}

} // namespace ExplorerTopics
