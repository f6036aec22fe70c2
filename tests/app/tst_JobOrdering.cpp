// The job in the order the user chose: the dates of every kind read on
// workers, files without a date in their modification time, equal times in
// name order; the assignments and the current file kept through a reorder;
// a later gather merged into its places; a camera's clock corrected, kept
// through a save and reopen; and the reorder held back while a command
// holds the guard.

#include "app/CommandGuard.h"
#include "app/JobOrdering.h"
#include "app/ShootingInfoCache.h"
#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "support/ExifFixtures.h"
#include "support/FileFixtures.h"
#include "support/JpegFixtures.h"
#include "support/RecordingStatusSink.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

namespace {

QByteArray smallJpeg() {
    static const QByteArray jpeg = encodeJpeg(48, 32, 80);
    return jpeg;
}

QByteArray exifOf(const QByteArray& model, const QByteArray& dateTime,
                  const QByteArray& subSec = {}, const QByteArray& offset = {}) {
    ExifBuilder b;
    b.camera("Velkar", model).taken(dateTime, subSec, offset);
    return b.tiff();
}

QStringList namesOf(const JobModel& job) {
    QStringList names;
    for (const QString& file : job.files())
        names.append(QFileInfo(file).fileName());
    return names;
}

} // namespace

class tst_JobOrdering : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QStringList m_files; // the fixtures, in the order they are gathered

    QString write(const QString& name, const QByteArray& bytes, const QDateTime& modified) {
        const QString path = m_dir.filePath(name);
        makeFile(path, bytes, modified);
        return path;
    }

    // A job and the pieces that order it, as the window has them.
    struct Window {
        JobModel job;
        ShootingInfoCache infos;
        CommandGuard guard;
        RecordingStatusSink status;
        int shown = 0;
        JobOrdering ordering{job, infos, guard, status, [this] { ++shown; }};
    };

private slots:
    void initTestCase();
    void ordersEveryKindByDateTaken();
    void ordersByNameAndModificationTime();
    void keepsAssignmentsAndTheCurrentFile();
    void mergesALaterGather();
    void replacingGatherStartsAtTheFirstFile();
    void cameraCorrectionReordersAndSurvivesReopening();
    void waitsForTheGuard();
    void showsHowFarALargeJobIsRead();
};

void tst_JobOrdering::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QDateTime old(QDate(2020, 1, 1), QTime(12, 0), Qt::LocalTime);
    // Taken in Tokyo at 14:07:09 (05:07:09 UTC), in New York at 06:30
    // (11:30 UTC), a burst at 10:00:00.10/.20/.30 local time, and a
    // screenshot without a date, modified at 10:00:00.15: the order of the
    // times across kinds and zones is none of the names' orders.
    const QByteArray tokyo = exifOf("One", "2024:05:03 14:07:09", "", "+09:00");
    const QByteArray png = qtEncoded(quadrants(48, 32), "png");
    m_files = {
        write("a_tokyo.heic", heifWithExif(quadrants(48, 32), heif_compression_HEVC, tokyo),
              old.addDays(3)),
        write("b_york.CR3",
              cr3With(ExifBuilder().camera("Velkar", "Two").firstOnly(),
                      ExifBuilder().taken("2024:05:03 06:30:00", "", "-05:00").exifOnly()),
              old.addDays(1)),
        write("c_burst3.jpg",
              jpegWithExif(smallJpeg(), exifOf("Three", "2024:05:03 10:00:00", "3")),
              old.addDays(2)),
        write(
            "d_burst1.png",
            pngWithChunk(png, pngChunk("eXIf", exifOf("Three", "2024:05:03 10:00:00", "1")), false),
            old.addDays(5)),
        write("e_screenshot.png", png,
              QDateTime(QDate(2024, 5, 3), QTime(10, 0, 0, 150), Qt::LocalTime)),
        write("f_burst2.webp",
              webpWithExif(qtEncoded(quadrants(48, 32), "webp"), QSize(48, 32),
                           exifOf("Three", "2024:05:03 10:00:00", "2")),
              old.addDays(4)),
        // The same second as the Tokyo picture, and the same camera: equal
        // times go by name.
        write("0_tokyo.tif", exifOf("One", "2024:05:03 14:07:09", "", "+09:00"), old),
    };
}

void tst_JobOrdering::ordersEveryKindByDateTaken() {
    Window w;
    w.job.setEntries({}, -1);
    for (const QString& file : std::as_const(m_files))
        w.job.appendFilesUnique({file});
    w.ordering.setOrder(JobOrder::DateTaken);
    QVERIFY(w.ordering.isPending()); // the dates are read on workers
    QTRY_VERIFY(!w.ordering.isPending());
    // Local times are this computer's: the burst and the screenshot are
    // compared among themselves only, the zoned ones by their instants.
    QStringList names = namesOf(w.job);
    const QStringList local{"d_burst1.png", "f_burst2.webp", "c_burst3.jpg"};
    QStringList localSeen;
    for (const QString& n : std::as_const(names))
        if (local.contains(n))
            localSeen.append(n);
    QCOMPARE(localSeen, local);
    QVERIFY(names.indexOf("0_tokyo.tif") + 1 == names.indexOf("a_tokyo.heic"));
    QVERIFY(names.indexOf("a_tokyo.heic") < names.indexOf("b_york.CR3"));
    QVERIFY(names.indexOf("d_burst1.png") < names.indexOf("e_screenshot.png"));
    QVERIFY(names.indexOf("e_screenshot.png") < names.indexOf("f_burst2.webp"));
    QCOMPARE(w.shown, 1);
}

void tst_JobOrdering::ordersByNameAndModificationTime() {
    Window w;
    w.job.setEntries({JobEntry{m_files.at(2)}, JobEntry{m_files.at(0)}, JobEntry{m_files.at(6)}},
                     -1);
    w.ordering.setOrder(JobOrder::Name);
    QVERIFY(!w.ordering.isPending()); // names need no reading
    QCOMPARE(namesOf(w.job), (QStringList{"0_tokyo.tif", "a_tokyo.heic", "c_burst3.jpg"}));
    w.ordering.setOrder(JobOrder::Modified);
    QTRY_VERIFY(!w.ordering.isPending());
    QCOMPARE(namesOf(w.job), (QStringList{"0_tokyo.tif", "c_burst3.jpg", "a_tokyo.heic"}));
    w.ordering.setOrder(JobOrder::Gathered);
    QCOMPARE(namesOf(w.job), (QStringList{"c_burst3.jpg", "a_tokyo.heic", "0_tokyo.tif"}));
}

void tst_JobOrdering::keepsAssignmentsAndTheCurrentFile() {
    Window w;
    w.job.setEntries({JobEntry{m_files.at(2), "/s/burst/"}, JobEntry{m_files.at(0)},
                      JobEntry{m_files.at(6), trashAssignment()}},
                     1);
    w.ordering.setOrder(JobOrder::Name);
    QCOMPARE(w.job.currentFile(), m_files.at(0));
    QCOMPARE(w.job.currentIndex(), 1);
    QCOMPARE(w.job.assignments(), (QStringList{trashAssignment(), "", "/s/burst/"}));
}

void tst_JobOrdering::mergesALaterGather() {
    Window w;
    w.job.setEntries({JobEntry{m_files.at(0)}, JobEntry{m_files.at(1)}}, 0);
    w.ordering.setOrder(JobOrder::DateTaken);
    QTRY_VERIFY(!w.ordering.isPending());
    // The burst comes in later, in add mode, its frames out of order. Its
    // times are local, so where it falls beside the zoned pictures depends
    // on this computer's zone: only the frames' order and the zoned pair's
    // are checked.
    w.job.appendFilesUnique({m_files.at(5), m_files.at(2), m_files.at(3)});
    w.ordering.filesAdded(false);
    QTRY_VERIFY(!w.ordering.isPending());
    const QStringList names = namesOf(w.job);
    QVERIFY(names.indexOf("d_burst1.png") < names.indexOf("f_burst2.webp"));
    QVERIFY(names.indexOf("f_burst2.webp") < names.indexOf("c_burst3.jpg"));
    QVERIFY(names.indexOf("a_tokyo.heic") < names.indexOf("b_york.CR3"));
    QCOMPARE(w.job.currentFile(), m_files.at(0));
}

void tst_JobOrdering::replacingGatherStartsAtTheFirstFile() {
    Window w;
    w.ordering.setOrder(JobOrder::DateTaken);
    w.job.setEntries({JobEntry{m_files.at(1)}, JobEntry{m_files.at(6)}}, -1);
    w.ordering.filesAdded(true);
    w.job.setCurrentIndex(0); // what the gather shows meanwhile
    QTRY_VERIFY(!w.ordering.isPending());
    QCOMPARE(namesOf(w.job), (QStringList{"0_tokyo.tif", "b_york.CR3"}));
    QCOMPARE(w.job.currentIndex(), 0);
}

void tst_JobOrdering::cameraCorrectionReordersAndSurvivesReopening() {
    Window w;
    // One's clock is behind: its Tokyo pictures (05:07:09 UTC) really come
    // after New York's (11:30 UTC) once seven hours are added.
    w.job.setEntries({JobEntry{m_files.at(0)}, JobEntry{m_files.at(1)}, JobEntry{m_files.at(6)}},
                     1);
    w.ordering.setOrder(JobOrder::DateTaken);
    QTRY_VERIFY(!w.ordering.isPending());
    QCOMPARE(namesOf(w.job), (QStringList{"0_tokyo.tif", "a_tokyo.heic", "b_york.CR3"}));
    bool read = false;
    w.ordering.whenAllRead([&] { read = true; });
    QVERIFY(read);
    const ShootingInfo* tokyo = w.infos.find(m_files.at(0));
    QVERIFY(tokyo);
    w.ordering.setCameraTimeShift(JobOrdering::cameraOf(*tokyo), 7 * 3600);
    QTRY_VERIFY(!w.ordering.isPending());
    QCOMPARE(namesOf(w.job), (QStringList{"b_york.CR3", "0_tokyo.tif", "a_tokyo.heic"}));
    QCOMPARE(w.job.currentFile(), m_files.at(1));
    QCOMPARE(w.job.entry(0).timeShift, 0); // the other camera

    // Saved and reopened: the corrections come back, and a picture of the
    // same camera gathered later takes the camera's.
    const QString kvx = m_dir.filePath(QStringLiteral("job.kvx"));
    writeDataFile(w.job.entries(), w.job.currentIndex(), kvx);
    Window again;
    again.ordering.setOrder(JobOrder::DateTaken);
    RecordingStatusSink status;
    loadDataFile(again.job, kvx, ProgramPaths(m_dir.path(), QStringLiteral("velkar")), status);
    QCOMPARE(again.job.entries(), w.job.entries());
    const QString later =
        write(QStringLiteral("g_tokyo_later.jpg"),
              jpegWithExif(smallJpeg(), exifOf("One", "2024:05:03 14:07:10", "", "+09:00")),
              QDateTime::currentDateTime());
    again.job.appendFilesUnique({later});
    again.ordering.filesAdded(false);
    QTRY_VERIFY(!again.ordering.isPending());
    QCOMPARE(namesOf(again.job),
             (QStringList{"b_york.CR3", "0_tokyo.tif", "a_tokyo.heic", "g_tokyo_later.jpg"}));
    QCOMPARE(again.job.entry(3).timeShift, 7 * 3600);
}

void tst_JobOrdering::waitsForTheGuard() {
    Window w;
    w.job.setEntries({JobEntry{m_files.at(2)}, JobEntry{m_files.at(0)}}, 0);
    {
        const CommandGuard::Hold hold = w.guard.hold(); // a run, say
        w.ordering.setOrder(JobOrder::Name);
        QVERIFY(w.ordering.isPending());
        QCOMPARE(namesOf(w.job), (QStringList{"c_burst3.jpg", "a_tokyo.heic"}));
    }
    QVERIFY(!w.ordering.isPending());
    QCOMPARE(namesOf(w.job), (QStringList{"a_tokyo.heic", "c_burst3.jpg"}));
}

// A job of hundreds of files shows how far the reading of its dates is,
// chunk by chunk, and clears the count once every date is in.
void tst_JobOrdering::showsHowFarALargeJobIsRead() {
    QTemporaryDir dir;
    QList<JobEntry> entries;
    for (int i = 0; i < 300; ++i) {
        const QString path = dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i));
        makeFile(path, QByteArray(), QDateTime(QDate(2024, 1, 1), QTime(12, 0)).addSecs(-i));
        entries.append(JobEntry{path});
    }
    Window w;
    w.job.setEntries(entries, 0);
    w.ordering.setOrder(JobOrder::DateTaken);
    QTRY_VERIFY(!w.ordering.isPending());
    QVERIFY2(w.status.messages.contains(QStringLiteral("撮影日時を読み込み中 (128/300)")),
             qPrintable(w.status.messages.join(u'|')));
    QVERIFY(w.status.messages.contains(QStringLiteral("撮影日時を読み込み中 (300/300)")));
    QCOMPARE(w.status.messages.constLast(), QString());
    // Modified a second earlier each: the last file is the first taken.
    QCOMPARE(w.job.file(0), entries.constLast().file);
    QCOMPARE(w.job.currentFile(), entries.constFirst().file);
}

QTEST_MAIN(tst_JobOrdering)
#include "tst_JobOrdering.moc"
