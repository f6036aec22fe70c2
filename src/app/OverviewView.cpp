#include "app/OverviewView.h"

#include "app/OverviewModel.h"
#include "core/Bursts.h"
#include "core/JobModel.h"
#include "sorting/Navigation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace velkar {

namespace {

constexpr int CellPadding = 6;

// The bar's colour for a burst: two hues in turn, so that two bursts side
// by side stay apart, dark on a light palette and light on a dark one; the
// frame numbers in the colour that stands out on it.
QColor burstColour(int burst, const QPalette& palette) {
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    const int hue = burst % 2 == 0 ? 28 : 205; // amber, blue
    return QColor::fromHsl(hue, dark ? 150 : 200, dark ? 160 : 90);
}

QColor burstTextColour(const QColor& bar) {
    return bar.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

// Draws a header across the grid and a file as its thumbnail with the name
// under it. The size of a row never asks for its thumbnail: the layout of a
// hundred thousand files must not queue a hundred thousand of them.
class OverviewDelegate : public QStyledItemDelegate {
public:
    // The line height is taken once: the layout of a large job asks for
    // every row's size, and the font's metrics are not free.
    OverviewDelegate(QListView* view, int edge)
        : QStyledItemDelegate(view), m_view(view), m_edge(edge),
          m_line(view->fontMetrics().height()) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int line = m_line;
        if (index.data(OverviewModel::HeaderRole).toBool()) {
            // Wide enough that no file fits beside it: every section starts
            // on a row of its own.
            const int width = m_view->viewport()->width() - 2 * m_view->spacing() - 2;
            return {qMax(width, m_edge), line + 2 * CellPadding};
        }
        // The thumbnail, the burst bar, the name: each file keeps the bar's
        // line, so that the grid does not move when bursts are found.
        return {m_edge + 2 * CellPadding, m_edge + 2 * line + 3 * CellPadding};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QPalette& palette = option.palette;
        if (index.data(OverviewModel::HeaderRole).toBool()) {
            painter->fillRect(option.rect, palette.alternateBase());
            const bool collapsed = index.data(OverviewModel::CollapsedRole).toBool();
            const QString folder = index.data(OverviewModel::FolderRole).toString();
            const int count = index.data(OverviewModel::CountRole).toInt();
            QString text = (collapsed ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) +
                           index.data(Qt::DisplayRole).toString();
            if (!folder.isEmpty())
                text += QStringLiteral("    ") + folder;
            text += QStringLiteral("    ") + OverviewView::tr("%n 枚", nullptr, count);
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(palette.color(QPalette::Text));
            const QRect textRect = option.rect.adjusted(CellPadding, 0, -CellPadding, 0);
            painter->drawText(
                textRect, Qt::AlignVCenter | Qt::AlignLeft,
                option.fontMetrics.elidedText(text, Qt::ElideMiddle, textRect.width()));
            painter->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, palette.highlight());
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(palette.color(QPalette::Highlight).darker(140));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        const QRect box(option.rect.left() + CellPadding, option.rect.top() + CellPadding, m_edge,
                        m_edge);
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (image.isNull()) {
            painter->setPen(palette.color(QPalette::Mid));
            painter->drawRect(box.adjusted(8, 8, -9, -9));
        } else {
            const QSize size = image.size().scaled(box.size(), Qt::KeepAspectRatio);
            const QRect target(box.left() + (box.width() - size.width()) / 2,
                               box.top() + (box.height() - size.height()) / 2, size.width(),
                               size.height());
            painter->drawImage(target, image);
            if (index.data(OverviewModel::VideoRole).toBool())
                paintVideoMark(painter, target);
        }
        const QRect barRect(box.left(), box.bottom() + CellPadding / 2, box.width(),
                            option.fontMetrics.height());
        const BurstPlace burst = index.data(OverviewModel::BurstRole).value<BurstPlace>();
        if (burst.inBurst())
            paintBurstBar(painter, option, barRect, burst);
        const QRect nameRect(option.rect.left() + 2, barRect.bottom() + CellPadding / 2,
                             option.rect.width() - 4, option.fontMetrics.height());
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                        Qt::ElideMiddle, nameRect.width()));
        painter->restore();
    }

    // A video's thumbnail is its poster: a play mark in its bottom left
    // corner tells it from a photo, in white on a dark disc so that it
    // shows on any frame.
    static void paintVideoMark(QPainter* painter, const QRect& thumbnail) {
        const int diameter = qBound(12, qMin(thumbnail.width(), thumbnail.height()) / 4, 32);
        const QRectF disc(thumbnail.left() + 3, thumbnail.bottom() - 3 - diameter, diameter,
                          diameter);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 160));
        painter->drawEllipse(disc);
        const double r = diameter / 2.0;
        const QPointF c = disc.center();
        const QPointF triangle[3] = {QPointF(c.x() - 0.35 * r, c.y() - 0.5 * r),
                                     QPointF(c.x() - 0.35 * r, c.y() + 0.5 * r),
                                     QPointF(c.x() + 0.55 * r, c.y())};
        painter->setBrush(Qt::white);
        painter->drawPolygon(triangle, 3);
        painter->restore();
    }

private:
    // The frame's part of its burst's bar: from the thumbnail's left edge,
    // rounded, at the first frame, to its right edge, rounded, at the last;
    // between them across the cell and half the spacing beyond, so that the
    // parts of neighbouring frames meet.
    void paintBurstBar(QPainter* painter, const QStyleOptionViewItem& option, QRect bar,
                       const BurstPlace& burst) const {
        const int reach = m_view->spacing() / 2 + 1;
        const QRect clip = bar;
        QRect shape = bar;
        if (burst.position > 1) {
            shape.setLeft(option.rect.left() - reach - bar.height());
            bar.setLeft(option.rect.left() - reach);
        }
        if (burst.position < burst.size) {
            shape.setRight(option.rect.right() + reach + bar.height());
            bar.setRight(option.rect.right() + reach);
        }
        const QColor colour = burstColour(burst.burst, option.palette);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A continuing side is square: the rounding of the shape falls
        // outside the part drawn.
        painter->setClipRect(bar);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        const qreal radius = bar.height() / 2.0;
        painter->drawRoundedRect(shape, radius, radius);
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(burstTextColour(colour));
        painter->drawText(clip, Qt::AlignCenter,
                          QStringLiteral("%1/%2").arg(burst.position).arg(burst.size));
        painter->restore();
    }

    QListView* m_view;
    int m_edge;
    int m_line;
};

bool isAssignKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers held =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::ControlModifier && key->key() == Qt::Key_Z)
        return true;
    if (held != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default: {
        const QString text = key->text();
        return text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace();
    }
    }
}

} // namespace

OverviewView::OverviewView(JobModel& job, std::function<bool()> commandsAllowed,
                           ThumbnailCache cache, QWidget* parent)
    : QListView(parent), m_job(job), m_commandsAllowed(std::move(commandsAllowed)),
      m_thumbnails(std::make_unique<ThumbnailProvider>(std::move(cache))),
      m_model(new OverviewModel(job, m_thumbnails.get(), this)) {
    setObjectName(QStringLiteral("overview"));
    // A wrapping grid laid out as a list: left to right, row after row, in
    // the model's order. A list's layout keeps the order (an icon view's
    // free placement would not) and lays out a large job in batches while
    // the first screen is already shown.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    setSpacing(4);
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new OverviewDelegate(this, m_thumbnails->edge()));
    setModel(m_model);

    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!m_model->isHeader(index) && index.isValid())
            emit pictureRequested(m_model->jobRow(index));
    });
    // A change taken back must find its files where they were: once files
    // are added, removed or reordered, the rows it names mean other files.
    const auto forget = [this] { m_undo.clear(); };
    connect(&m_job, &QAbstractItemModel::modelReset, this, forget);
    connect(&m_job, &QAbstractItemModel::rowsInserted, this, forget);
    connect(&m_job, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(&m_job, &QAbstractItemModel::rowsMoved, this, forget);
    connect(&m_job, &QAbstractItemModel::layoutChanged, this, forget);

    // A change of the rows lays the grid out again from the top, one batch
    // at a time, and the scroll range shrinks to the first batch meanwhile:
    // a position kept across a change is put back once the range reaches it
    // again, unless the user scrolled in between.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_keptScroll >= 0 && maximum >= m_keptScroll)
            verticalScrollBar()->setValue(std::exchange(m_keptScroll, -1));
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { m_keptScroll = -1; });
}

OverviewView::~OverviewView() = default;

void OverviewView::setBurstTracker(const BurstTracker* bursts) {
    m_model->setBurstTracker(bursts);
    viewport()->update();
}

void OverviewView::enter() {
    // A picture may have been edited since its thumbnail was made.
    m_thumbnails->recheck();
    m_model->setActive(true);
    const int current = m_job.currentIndex();
    if (current >= 0)
        selectJobRows({current});
    else if (m_job.fileCount() > 0)
        selectJobRows({0});
    // The picture the user was at, with its neighbours around it.
    if (currentIndex().isValid())
        scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
    setFocus();
}

void OverviewView::leave() {
    m_keptScroll = -1;
    m_model->setActive(false);
    m_thumbnails->clearQueue();
}

QList<int> OverviewView::selectedJobRows() const {
    QList<int> rows;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    rows.reserve(selected.size());
    for (const QModelIndex& index : selected) {
        const int row = m_model->jobRow(index);
        if (row >= 0)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void OverviewView::selectJobRows(const QList<int>& rows) {
    selectRows(rows, true);
}

void OverviewView::selectRows(const QList<int>& rows, bool scroll) {
    for (int row : rows) {
        const int section = m_model->sectionOfJobRow(row);
        if (m_model->isCollapsed(section))
            m_model->setCollapsed(section, false);
    }
    QList<int> modelRows;
    modelRows.reserve(rows.size());
    for (int row : rows) {
        const QModelIndex index = m_model->indexOfJobRow(row);
        if (index.isValid())
            modelRows.append(index.row());
    }
    std::sort(modelRows.begin(), modelRows.end());
    // Runs of neighbouring rows become one range each.
    QItemSelection selection;
    for (qsizetype i = 0; i < modelRows.size();) {
        qsizetype j = i;
        while (j + 1 < modelRows.size() && modelRows.at(j + 1) == modelRows.at(j) + 1)
            ++j;
        selection.select(m_model->index(modelRows.at(i)), m_model->index(modelRows.at(j)));
        i = j + 1;
    }
    // Made current through the view, so that it is also the anchor a
    // following Shift+arrow extends from.
    const QModelIndex first =
        rows.isEmpty() ? QModelIndex() : m_model->indexOfJobRow(rows.constFirst());
    if (first.isValid()) {
        // Without scrolling, the view must not scroll to its new current
        // row on its own either.
        const bool autoScroll = hasAutoScroll();
        setAutoScroll(scroll && autoScroll);
        setCurrentIndex(first);
        setAutoScroll(autoScroll);
        if (scroll)
            scrollTo(first);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// ---------------------------------------------------------------- changes

void OverviewView::assignDestination(int index) {
    if (!m_commandsAllowed() || index < 0 || index >= m_job.destinationCount())
        return;
    const QList<int> rows = selectedJobRows();
    if (rows.isEmpty())
        return;
    Change change{rows, {}};
    change.before.reserve(rows.size());
    for (int row : rows)
        change.before.append(m_job.assignment(row));
    const int position = verticalScrollBar()->value();
    m_model->beginBatch();
    for (int row : rows)
        velkar::assignDestination(m_job, row, index);
    m_model->endBatch();
    m_undo.append(std::move(change));
    // The files went to their section and stay selected there; the grid
    // stays where the user put it, so that the files still to sort keep
    // their places on screen.
    selectRows(rows, false);
    m_keptScroll = position;
}

bool OverviewView::undoLastChange() {
    if (!m_commandsAllowed() || m_undo.isEmpty())
        return false;
    const Change change = m_undo.takeLast();
    const int position = verticalScrollBar()->value();
    m_model->beginBatch();
    for (qsizetype i = 0; i < change.rows.size(); ++i)
        m_job.setAssignment(change.rows.at(i), change.before.at(i));
    m_model->endBatch();
    selectRows(change.rows, false);
    m_keptScroll = position;
    return true;
}

void OverviewView::selectByLetter(const QString& letter) {
    const QModelIndex current = currentIndex();
    const int from = current.isValid() ? shownDestination(m_job, m_model->jobRow(current)) : -1;
    const int k = findDestinationByPrefix(m_job.entryNames(), from, letter);
    if (k >= 0)
        assignDestination(k);
}

// ---------------------------------------------------------------- keys and mouse

bool OverviewView::event(QEvent* event) {
    // The window's shortcuts (Ctrl+Z undoes the last run there) give way to
    // the keys the overview has a meaning for.
    if (event->type() == QEvent::ShortcutOverride && isAssignKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QListView::event(event);
}

void OverviewView::keyPressEvent(QKeyEvent* event) {
    // The user moves on: where the grid is now is where it stays.
    m_keptScroll = -1;
    if (handleAssignKey(event)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool OverviewView::handleAssignKey(QKeyEvent* event) {
    if (!isAssignKey(event))
        return false;
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        emit closeRequested();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && !m_model->isHeader(current))
            emit pictureRequested(m_model->jobRow(current));
        return true;
    }
    // Everything below changes the job.
    if (!m_commandsAllowed())
        return true;
    if (key == Qt::Key_Z) {
        undoLastChange();
        return true;
    }
    if (key == Qt::Key_Backspace) {
        assignDestination(0);
        return true;
    }
    if (key == Qt::Key_Delete) {
        assignDestination(m_job.trashIndex());
        return true;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (m_job.options.numberSend)
            emit numberKeyPressed(key - Qt::Key_0);
        return true;
    }
    selectByLetter(event->text());
    return true;
}

void OverviewView::mousePressEvent(QMouseEvent* event) {
    m_keptScroll = -1;
    // A click on a header folds or unfolds its section and leaves the
    // selection as it is: a header is no item to select.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!m_model->isHeader(index) || event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    event->accept();
    const int section = index.data(OverviewModel::SectionRole).toInt();
    const QList<int> selected = selectedJobRows();
    const QModelIndex current = currentIndex();
    const int currentRow = current.isValid() ? m_model->jobRow(current) : -1;
    m_model->setCollapsed(section, !m_model->isCollapsed(section));
    // The files of a folded section leave the selection; the rest stay.
    QList<int> keep;
    if (currentRow >= 0 && m_model->indexOfJobRow(currentRow).isValid())
        keep.append(currentRow);
    for (int row : selected) {
        if (row != currentRow && m_model->indexOfJobRow(row).isValid())
            keep.append(row);
    }
    selectJobRows(keep);
    scrollTo(m_model->headerIndex(section));
}

void OverviewView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    // Back from another program, where the user may have edited a picture:
    // the thumbnails painted next look at their files again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        m_thumbnails->recheck();
        viewport()->update();
    }
}

void OverviewView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The headers take the new width.
    scheduleDelayedItemsLayout();
}

void OverviewView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    // A list of items of different sizes lays itself out again from the
    // first row on any change: with a large job, thumbnails arriving one by
    // one would keep the layout from ever reaching the end and pull the
    // scroll position back to what the first batch holds. Neither a
    // thumbnail nor a burst's mark ever changes a cell's size, so their
    // arrival only repaints the cells.
    const bool onlyPainted =
        !roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [](int r) {
            return r == Qt::DecorationRole || r == OverviewModel::BurstRole;
        });
    if (onlyPainted) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

// ---------------------------------------------------------------- moving through the grid

QModelIndex OverviewView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = m_model->rowCount();
    const auto isFile = [this](int row) { return !m_model->isHeader(m_model->index(row)); };
    const auto firstFileFrom = [&](int row, int step) {
        for (; row >= 0 && row < rows; row += step) {
            if (isFile(row))
                return m_model->index(row);
        }
        return QModelIndex();
    };
    QModelIndex current = currentIndex();
    if (!current.isValid() || m_model->isHeader(current))
        return firstFileFrom(current.isValid() ? current.row() : 0, 1);
    const int pageRows = qMax(1, viewport()->height() / qMax(1, visualRect(current).height()));
    QModelIndex found;
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        found = firstFileFrom(current.row() - 1, -1);
        break;
    case MoveRight:
    case MoveNext:
        found = firstFileFrom(current.row() + 1, 1);
        break;
    case MoveHome:
        found = firstFileFrom(0, 1);
        break;
    case MoveEnd:
        found = firstFileFrom(rows - 1, -1);
        break;
    case MoveUp:
        found = stepVertically(current, -1);
        break;
    case MoveDown:
        found = stepVertically(current, 1);
        break;
    case MovePageUp:
        found = stepVertically(current, -pageRows);
        break;
    case MovePageDown:
        found = stepVertically(current, pageRows);
        break;
    }
    return found.isValid() ? found : current;
}

QList<int> OverviewView::shownFiles(int section) const {
    QList<int> rows;
    if (m_model->isCollapsed(section))
        return rows;
    const int first = m_model->headerIndex(section).row() + 1;
    const int count = int(m_model->sectionFiles(section).size());
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(first + i);
    return rows;
}

int OverviewView::columnsOf(int section) const {
    // Counted from the layout itself: the files on the section's first row.
    const QList<int> rows = shownFiles(section);
    if (rows.isEmpty())
        return 1;
    const int top = visualRect(m_model->index(rows.constFirst())).top();
    int columns = 1;
    while (columns < rows.size() && visualRect(m_model->index(rows.at(columns))).top() == top)
        ++columns;
    return columns;
}

QModelIndex OverviewView::stepVertically(const QModelIndex& from, int rows) const {
    int section = from.data(OverviewModel::SectionRole).toInt();
    QList<int> files = shownFiles(section);
    int columns = columnsOf(section);
    int pos = int(files.indexOf(from.row()));
    if (pos < 0)
        return {};
    const int column = pos % columns;
    const int step = rows < 0 ? -1 : 1;
    for (int n = 0; n != rows; n += step) {
        const int count = int(files.size());
        if (step > 0) {
            if (pos + columns < count) {
                pos += columns;
                continue;
            }
            if (pos / columns < (count - 1) / columns) {
                pos = count - 1; // the last, shorter row
                continue;
            }
            // The first row of the next section that shows files.
            int next = section + 1;
            while (next < m_model->sectionCount() && shownFiles(next).isEmpty())
                ++next;
            if (next >= m_model->sectionCount())
                break;
            section = next;
            files = shownFiles(section);
            columns = columnsOf(section);
            pos = qMin(column, int(files.size()) - 1);
        } else {
            if (pos >= columns) {
                pos -= columns;
                continue;
            }
            int previous = section - 1;
            while (previous >= 0 && shownFiles(previous).isEmpty())
                --previous;
            if (previous < 0)
                break;
            section = previous;
            files = shownFiles(section);
            columns = columnsOf(section);
            const int lastRowStart = ((int(files.size()) - 1) / columns) * columns;
            pos = qMin(lastRowStart + column, int(files.size()) - 1);
        }
    }
    return m_model->index(files.at(pos));
}

void OverviewView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    // A list view selects what a rectangle covers; in a grid that wraps, a
    // Shift+click or Shift+arrow should take every file between the anchor
    // and the current one, row after row, as in a file manager. The
    // rectangle runs from the anchor's centre to the current one's.
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        QListView::setSelection(rect, command);
        return;
    }
    const QRect r = rect.normalized();
    const QRect currentRect = visualRect(current);
    const QPoint corners[4] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
    const QPoint opposite[4] = {r.bottomRight(), r.bottomLeft(), r.topRight(), r.topLeft()};
    QModelIndex anchor;
    for (int i = 0; i < 4 && !anchor.isValid(); ++i) {
        if (currentRect.contains(corners[i]))
            anchor = indexAt(opposite[i]);
    }
    if (!anchor.isValid()) {
        QListView::setSelection(rect, command);
        return;
    }
    const int first = qMin(anchor.row(), current.row());
    const int last = qMax(anchor.row(), current.row());
    selectionModel()->select(QItemSelection(m_model->index(first), m_model->index(last)), command);
}

} // namespace velkar
