/*
 * Presents the dialog's DestinationWorkList as a three-column table in which only the keys can be
 * edited. The model holds a reference to the list, not a copy, so views learn of a change only
 * when it passes through reset, add or setData. Both add and setData end in keysChanged, because
 * giving one destination a key can take a key from, or give one to, any other row.
 */
#include "dialogs/DestinationTableModel.h"

#include "core/DestinationKeys.h"
#include "dialogs/DestinationWorkList.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace velkar {

namespace {

// The key cell takes one Latin letter, or nothing to take the key away.
class KeyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The editor takes a single Latin letter or nothing at all. The validator is parented to the
    // edit, so it is deleted with it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("keyEditor"));
        edit->setMaxLength(1);
        edit->setAlignment(Qt::AlignCenter);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]?")), edit));
        return edit;
    }
};

} // namespace

DestinationTableModel::DestinationTableModel(DestinationWorkList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list) {}

int DestinationTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_list.count();
}

int DestinationTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DestinationTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_list.count())
        return QVariant();
    const Destination& d = m_list.destinations().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case KeyColumn:
            // As the key cap shows it.
            return d.key.isNull() ? QString() : QString(d.key.toUpper());
        case NameColumn:
            return d.name;
        case FolderColumn:
            return d.folder;
        default:
            return QVariant();
        }
    case Qt::EditRole:
        // The editor starts from the key as stored, while the display shows it upper-cased. A
        // destination without a key shows, and edits, as an empty text.
        if (index.column() == KeyColumn)
            return d.key.isNull() ? QString() : QString(d.key);
        return QVariant();
    case Qt::ToolTipRole:
        if (index.column() == FolderColumn)
            return d.folder;
        if (index.column() == KeyColumn)
            return tr("この送り先に送るキーです。英字を入力して変えられます。");
        return QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == KeyColumn)
            return int(Qt::AlignCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant DestinationTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case KeyColumn:
        return tr("キー");
    case NameColumn:
        return tr("送り先登録名");
    case FolderColumn:
        return tr("送り先ﾌｫﾙﾀﾞ");
    default:
        return QVariant();
    }
}

Qt::ItemFlags DestinationTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == KeyColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DestinationTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != KeyColumn)
        return false;
    // Surrounding spaces are dropped, and an empty text gives the key up as a null QChar. A text
    // of two or more characters, or one that destinationKeyOf maps to a null QChar, is refused
    // without touching the list.
    const QString text = value.toString().trimmed();
    QChar key;
    if (!text.isEmpty()) {
        key = text.size() == 1 ? destinationKeyOf(text.at(0)) : QChar();
        if (key.isNull())
            return false; // digits stay with the number palette
    }
    // setKey can also change the row that held the key, so the whole key column is announced, not
    // just this cell.
    if (!m_list.setKey(index.row(), key))
        return false;
    keysChanged();
    return true;
}

void DestinationTableModel::reset(const std::function<void()>& change) {
    // The views drop every row and read the list again, so change must make all its changes to the
    // list inside the callback.
    beginResetModel();
    change();
    endResetModel();
}

void DestinationTableModel::add(const QString& name, const QString& folder, QChar key) {
    const int row = m_list.count();
    beginInsertRows(QModelIndex(), row, row);
    m_list.add(name, folder, key);
    endInsertRows();
    // Keys of earlier rows can move to or from the new one, so their cells are refreshed after the
    // insert.
    keysChanged();
}

void DestinationTableModel::keysChanged() {
    // An empty list has no range to announce; otherwise the range covers the key column from row 0
    // to the last row.
    if (m_list.count() > 0)
        emit dataChanged(index(0, KeyColumn), index(m_list.count() - 1, KeyColumn));
}

} // namespace velkar

namespace velkar {

QAbstractItemDelegate* DestinationTableModel::createKeyDelegate(QObject* parent) {
    return new KeyDelegate(parent);
}

} // namespace velkar
