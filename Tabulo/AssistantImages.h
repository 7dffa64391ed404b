#pragma once

#include <QIcon>
#include <QString>

// The small pictures of the Export Assistant's trees, by key: "access" (the database), "eye"
// (the reports), "tableX" (the tables), "openbook" (a query), "emptydot" and "litdot" (a leaf,
// plain and chosen), "lightoff" and "lighton" (a table, plain and chosen). Drawn here so that
// they look the same on every desktop theme.
class AssistantImages {
public:
    static QIcon image(const QString& key);
    // A node's icon: the first picture normally, the second while the node is chosen.
    static QIcon nodeIcon(const QString& key, const QString& selectedKey = QString());
};
