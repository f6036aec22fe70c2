#pragma once

// The job grouped by where each file goes: a flat list model of section
// header rows, each followed by the files of its section, for a wrapping
// grid of thumbnails. Sections come in the destination list's order (one
// per distinct folder), then one per assigned folder that no destination
// has any more (a data file from another list), then the unassigned files
// last. Within a section the files keep the job's order. A collapsed
// section keeps its header and hides its files.
//
// The model reads the job model and follows it: any change of the files or
// their assignments groups them again, and the rows that changed are
// reported as such (rows removed or inserted where files or sections came
// and went, data changed where an assignment moved files between
// sections), so that a view keeps its selection and scroll position. Only a
// new job, or showing the overview after changes made while it was hidden,
// resets the model. While inactive (the overview is not shown) a change
// only marks it out of date, so sorting in the console costs nothing here;
// a batch of assignments groups once at its end.

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace velkar {

class BurstTracker;
class JobModel;
class ThumbnailProvider;

class OverviewModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        HeaderRole = Qt::UserRole + 100, // bool: a section's header row
        JobRowRole,                      // int: the file's row in the job; -1 for a header
        SectionRole,                     // int: the row's section
        FolderRole,                      // QString: the section's folder, none for the trash
        CountRole,                       // int: the number of files in the section
        CollapsedRole,                   // bool: the section's files are hidden
        BurstRole,                       // BurstPlace: the file's place in its burst
        VideoRole,                       // bool: the file is a video, shown by its poster
    };

    // thumbnails may be null: no pictures then, only names.
    OverviewModel(JobModel& job, ThumbnailProvider* thumbnails, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Where BurstRole comes from; without one no file is in a burst. A
    // change of the bursts is reported as a change of that role.
    void setBurstTracker(const BurstTracker* bursts);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Assignments made between these two rebuild the grouping once.
    void beginBatch() { ++m_batch; }
    void endBatch();

    int sectionCount() const { return int(m_sections.size()); }
    QString sectionName(int section) const { return m_sections.at(section).name; }
    QString sectionFolder(int section) const { return m_sections.at(section).folder; }
    const QList<int>& sectionFiles(int section) const { return m_sections.at(section).files; }
    bool isCollapsed(int section) const;
    void setCollapsed(int section, bool collapsed);
    // The section that holds job row jobRow, -1 for none.
    int sectionOfJobRow(int jobRow) const;

    bool isHeader(const QModelIndex& index) const;
    int jobRow(const QModelIndex& index) const;
    // The row showing job row jobRow; invalid when its section is collapsed.
    QModelIndex indexOfJobRow(int jobRow) const;
    QModelIndex headerIndex(int section) const;

private:
    struct Section {
        QString name;
        QString folder; // empty for the unassigned files
        QList<int> files;
        int headerRow = -1;
        bool collapsed = false;
    };
    struct Row {
        int section;
        int jobRow; // -1: the header
    };
    // The whole grouping of the job at one moment.
    struct Grouping {
        QList<Section> sections;
        QList<Row> rows;
        // Says which file or header a row shows, whatever its number: a
        // file's path, a header's section key behind a mark no path has.
        QList<QString> keys;
        QList<int> rowOfJob;     // job row -> model row, -1 while collapsed
        QList<int> sectionOfJob; // job row -> section
    };

    void jobChanged();
    void jobReset();
    void rebuild();
    Grouping grouping() const;
    // Takes next as the model's grouping, reporting the rows that changed.
    void update(Grouping next);
    void install(Grouping& next);
    // Whether after holds before's rows less some, the ends left aside.
    static bool isRemovalOnly(const QList<QString>& before, const QList<QString>& after,
                              qsizetype head, qsizetype tail);
    // Takes out the rows that next no longer has, run by run.
    void removeRuns(Grouping& next, qsizetype head, qsizetype tail);
    void thumbnailReady(const QString& path);
    QString sectionKey(int section) const;

    JobModel& m_job;
    ThumbnailProvider* m_thumbnails;
    const BurstTracker* m_bursts = nullptr;
    QList<Section> m_sections;
    QList<Row> m_rows;
    QList<QString> m_keys;
    QList<int> m_rowOfJob;
    QList<int> m_sectionOfJob;
    QHash<QString, int> m_jobRowOfPath; // made again only when files changed
    // By folder (the unassigned section by a key no folder has), so that a
    // collapsed section stays so when the grouping is rebuilt.
    QSet<QString> m_collapsed;
    bool m_active = false;
    bool m_outOfDate = true;
    // The rows shown no longer say what the job holds: the next grouping
    // resets the model.
    bool m_resetNeeded = true;
    bool m_filesChanged = true;
    int m_batch = 0;
};

} // namespace velkar
