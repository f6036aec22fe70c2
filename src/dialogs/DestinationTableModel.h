#pragma once

// The destination dialog's list as a table: key, name and folder of each
// destination of the work list, as they are added. The key column can be
// edited: a letter gives the destination that key, an empty text takes it
// away.

#include <QAbstractTableModel>
#include <functional>

class QAbstractItemDelegate;

namespace velkar {

class DestinationWorkList;

class DestinationTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { KeyColumn, NameColumn, FolderColumn, ColumnCount };

    explicit DestinationTableModel(DestinationWorkList& list, QObject* parent = nullptr);

    // The editor of the key column: one Latin letter, or nothing to take the
    // key away.
    static QAbstractItemDelegate* createKeyDelegate(QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Changes the work list as a whole (opened, reordered, deleted from).
    void reset(const std::function<void()>& change);
    // Appends a destination as DestinationWorkList::add does; the keys of
    // others may change with it.
    void add(const QString& name, const QString& folder, QChar key);

private:
    void keysChanged();

    DestinationWorkList& m_list;
};

} // namespace velkar
