#pragma once

#include "CDAODT.h"
#include "ExplorerFilter.h"
#include "ListingQuery.h"
#include "dao/Database.h"
#include "dao/Recordset.h"

class InputDuringWork;

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class ExplorerListModel;
class QAbstractItemView;
class QTreeWidget;
class QTreeWidgetItem;

// The model behind the explorer window: it reads the tree's rows from tblExplorerContent, adds the
// database's tables and their fields to the tree, lists a table or a survey topic in the window's
// list, keeps the topics' filter and builds the record key of a listed row. It has no window of its
// own; it works on the tree and list the window hands it, and tells the window of progress and of
// a dropped filter through its two signals.
//
// Errors: the listing and tree operations pass database errors on with a hint for the user
// appended ("Contact the system provider if this problem persists."); the others pass them on
// unchanged. The window reports them.
class CExplorer : public QObject {
    Q_OBJECT
public:
    // Where a tree node keeps its key and its tag ("Table", "Field" or its own key).
    static constexpr int NodeKeyRole = Qt::UserRole;
    static constexpr int NodeTagRole = Qt::UserRole + 1;
    static QString nodeKey(const QTreeWidgetItem* node);
    static QTreeWidgetItem* findNode(QTreeWidget* tv, const QString& key);

    explicit CExplorer(QObject* parent = nullptr);

    // True once the filter was dropped, until the next filtered listing is built.
    bool Cancel_Filter() const { return m_bCancelFilter; }
    void setCancel_Filter(bool value) { m_bCancelFilter = value; }
    // Drops the filter: Cancel_Filter becomes true and KillFilter is sent.
    void ClearFilter();

    // The filter, as the window copies it from the filter dialog. The dates are stored in the
    // record-key form when they are dates.
    QString Filter_MarkedPossibleErrors() const { return m_filter.MarkedPossibleErrors; }
    void setFilter_MarkedPossibleErrors(const QString& v) { m_filter.MarkedPossibleErrors = v; }
    QString Filter_PrimaryObserversInClause() const { return m_filter.PrimaryObserversInClause; }
    void setFilter_PrimaryObserversInClause(const QString& v) { m_filter.PrimaryObserversInClause = v; }
    QString Filter_GearTypesIDInClause() const { return m_filter.GearTypesIDInClause; }
    void setFilter_GearTypesIDInClause(const QString& v) { m_filter.GearTypesIDInClause = v; }
    QString Filter_ManagementUnitIDsInClause() const { return m_filter.ManagementUnitIDsInClause; }
    void setFilter_ManagementUnitIDsInClause(const QString& v) { m_filter.ManagementUnitIDsInClause = v; }
    QString Filter_AccessSiteIDsInClause() const { return m_filter.AccessSiteIDsInClause; }
    void setFilter_AccessSiteIDsInClause(const QString& v) { m_filter.AccessSiteIDsInClause = v; }
    QString Filter_MinCatch() const { return m_filter.MinCatch; }
    void setFilter_MinCatch(const QString& v) { m_filter.MinCatch = v; }
    QString Filter_MinGearCount() const { return m_filter.MinGearCount; }
    void setFilter_MinGearCount(const QString& v) { m_filter.MinGearCount = v; }
    QString Filter_MinDaysOpen() const { return m_filter.MinDaysOpen; }
    void setFilter_MinDaysOpen(const QString& v) { m_filter.MinDaysOpen = v; }
    QString Filter_DateEnd() const { return m_filter.DateEnd; }
    void setFilter_DateEnd(const QString& v) { m_filter.DateEnd = ExplorerFilter::dateText(v); }
    QString Filter_DateStart() const { return m_filter.DateStart; }
    void setFilter_DateStart(const QString& v) { m_filter.DateStart = ExplorerFilter::dateText(v); }
    QString Filter_PaperSheetID() const { return m_filter.PaperSheetID; }
    void setFilter_PaperSheetID(const QString& v) { m_filter.PaperSheetID = v; }
    const ExplorerFilter& filter() const { return m_filter; }

    // The place (from 1) of the first listed row whose item key, trimmed, is sKey trimmed; -9999
    // when there is none.
    long DoListViewKeyMatch(const QString& sKey, QAbstractItemView* lv) const;

    // Lists a node of the tree: a table under the database node, or a topic under the survey node.
    void ListProperties(QTreeWidgetItem* node, bool bUseFilter);

    // The row of tblExplorerContent last read by RetrieveTreeViewNodes.
    int NodeID() const { return m_iNodeID; }
    void setNodeID(int v) { m_iNodeID = v; }
    QString NodeName() const { return m_sNodeName; }
    void setNodeName(const QString& v) { m_sNodeName = v; }
    QString NodeKey() const { return m_sNodeKey; }
    void setNodeKey(const QString& v) { m_sNodeKey = v; }
    bool IsChild() const { return m_bIsChild; }
    void setIsChild(bool v) { m_bIsChild = v; }
    int ParentNodeID() const { return m_iParentNodeID; }
    void setParentNodeID(int v) { m_iParentNodeID = v; }
    long HierarchyPosition() const { return m_lHierarchyPosition; }
    void setHierarchyPosition(long v) { m_lHierarchyPosition = v; }

    QAbstractItemView* RetrieveListView() const { return m_lv; }
    // Reads the next tree row into the node properties (the first one after Count, or with bFirst);
    // a Null column leaves its property as the previous row set it.
    void RetrieveTreeViewNodes(bool bFirst);
    void RetrieveTopLevelTables(QTreeWidget* tv, QAbstractItemView* lv, int iImage, int iSelectedImage);
    void RetreiveTopTableFields(QTreeWidget* tv, const QString& sTableName, int iImage, int iSelectedImage);
    void SetNode(QTreeWidget* tv, QAbstractItemView* lv);
    // The number of tree rows; the next RetrieveTreeViewNodes starts again at the first.
    long Count();
    void InitBODT();
    QString RetrieveParentNode(int iNodeID);

    // The record key of a listed row (its place in the list, from 0), for topics 0 to 3; with the
    // parts that tell the rows of one record apart when asked. "" for any other topic.
    QString ResolveFindEditModeKey(long iTopic, long item, bool bWithExtraIdentifier) const;

    // The topic the list shows, or -1 (a table, or nothing).
    long listedTopic() const { return m_listedTopic; }

signals:
    void KillFilter();
    void PercentDoneOrStatusMessage(const QString& sMessage);

private:
    ExplorerListModel* listModel() const;
    void ListTableContents(QTreeWidgetItem* node);
    void ListTopicRecords(long topic, const std::optional<ListingQuery>& query);
    // While what the filter asks of the records is read, the window paints through `input`.
    std::optional<ListingQuery> OpenTopicRecordset(QTreeWidgetItem* node, bool bUseFilter,
                                                   InputDuringWork& input);
    bool IsTopicFilterValid(const QString& topicKey) const;
    void AddTableNodes(const QString& sParentKey, int iImage, int iSelectedImage);
    // The question before a long listing; true to go on.
    // Listings of this many rows or more are asked about first.
    static constexpr long kAskFrom = 10000;
    static bool displayAllOf(long count);
    std::vector<qint64> readKeys(const ListingQuery& query, long count);

    CDAODT m_oDataTools;
    dao::Database m_database;
    QTreeWidget* m_tv = nullptr;
    QAbstractItemView* m_lv = nullptr;
    ExplorerFilter m_filter;
    bool m_bCancelFilter = false;
    long m_listedTopic = -1;
    QMetaObject::Connection m_listingComplete;

    int m_iNodeID = 0;
    QString m_sNodeName;
    QString m_sNodeKey;
    bool m_bIsChild = false;
    int m_iParentNodeID = 0;
    long m_lHierarchyPosition = 0;
    std::optional<dao::Recordset> m_rsTreeRows;
};
