#pragma once

#include <QStyledItemDelegate>

class DataGrid;

// Draws and edits the cells of a DataGrid: centred check boxes that toggle on a click anywhere in
// the cell, names in place of IDs for columns with an ID list, digits-only editors, and the
// grid's KeyPressEdit event ahead of the editor's own handling of every key.
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DataGridDelegate(DataGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int gridRow(const QModelIndex& index) const;
    DataGrid* m_grid;
};
