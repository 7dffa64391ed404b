#pragma once

#include <QString>

// The four survey topics of the explorer. Each is also a node of the explorer's tree, keyed by the
// name of the data-entry window that opens the explorer on it.
enum ExplorerTopic : long {
    etCatchInterviews = 0,
    etEffortSurveys = 1, // 24-hour effort surveys
    etGearCounts = 2,    // over-flight total gear counts
    etFisheryOpenings = 3,
};

namespace ExplorerTopics {

inline constexpr int kCount = 4;

// Tree keys of the topic nodes, of their parent and of the database node.
QString treeKey(long topic); // "" for a number that is no topic
QString surveyDataKey();     // "Survey_Data"
QString databaseKey();       // "Vostra_Database"

// The topic of a tree key; -1 for any other key.
long fromTreeKey(const QString& key);

// The data-entry window a listed record of the topic opens in ("" for no topic). Its name differs
// from the tree key for 24-hour effort surveys and openings.
QString dataEntryWindow(long topic);

} // namespace ExplorerTopics
