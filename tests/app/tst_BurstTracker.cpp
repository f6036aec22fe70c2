// The bursts of a job of real files, their dates read on workers: gaps at
// and past the setting, sub-seconds, two cameras interleaved, files
// without a date, a camera's burst identifier, RAW+JPEG pairs counted once,
// clock corrections, and the setting that turns bursts off; and the bursts
// following the job as it changes.

#include "app/BurstTracker.h"
#include "app/CommandGuard.h"
#include "app/JobOrdering.h"
#include "app/ShootingInfoCache.h"
#include "core/JobModel.h"
#include "support/ExifFixtures.h"
#include "support/FileFixtures.h"
#include "support/JpegFixtures.h"
#include "support/RecordingStatusSink.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

namespace {

// One file of a job: a JPEG, or a CR3 for a name ending in it.
struct Frame {
    QString name;
    QByteArray model;  // the camera's model; empty: a file without EXIF
    QByteArray taken;  // "10:00:01" on the day of the fixtures
    QByteArray subSec; // "5": half a second
    QByteArray burstId = {};
    qint64 shift = 0;    // the entry's clock correction, seconds
    QString companion{}; // a RAW riding along with it
};
using Frames = QList<Frame>;

QByteArray smallJpeg() {
    static const QByteArray jpeg = encodeJpeg(48, 32, 80);
    return jpeg;
}

// Apple's maker note with a burst identifier (of more than four bytes, as
// Apple's are): its header, one directory entry, the text after it.
QByteArray appleMakerNote(const QByteArray& burstId) {
    const auto big = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = bytes - 1; i >= 0; --i)
            b += char(v >> (8 * i));
        return b;
    };
    const QByteArray text = burstId + '\0';
    return QByteArray("Apple iOS\0\0\x01MM", 14) + big(1, 2) + big(0x000b, 2) + big(2, 2) +
           big(quint32(text.size()), 4) + big(14 + 2 + 12 + 4, 4) + big(0, 4) + text;
}

ExifBuilder exifOf(const Frame& frame) {
    ExifBuilder b;
    b.camera(frame.model.startsWith("iPhone") ? "Apple" : "Velkar", frame.model)
        .taken("2024:05:03 " + frame.taken, frame.subSec);
    if (!frame.burstId.isEmpty()) {
        const QByteArray note = appleMakerNote(frame.burstId);
        b.raw(ExifBuilder::Exif, 0x927c, 7, quint32(note.size()), note);
    }
    return b;
}

QByteArray fileOf(const Frame& frame) {
    if (frame.model.isEmpty())
        return smallJpeg();
    const ExifBuilder exif = exifOf(frame);
    if (frame.name.endsWith(QLatin1String(".CR3")))
        return cr3With(exif.firstOnly(), exif.exifOnly());
    return jpegWithExif(smallJpeg(), exif.tiff());
}

// The pieces the window has, around one job.
struct Window {
    JobModel job;
    ShootingInfoCache infos;
    CommandGuard guard;
    RecordingStatusSink status;
    JobOrdering ordering{job, infos, guard, status, {}};
    BurstTracker bursts{job, infos, ordering};
};

// Writes the frames into dir and makes them the job's entries.
void makeJob(JobModel& job, const QTemporaryDir& dir, const Frames& frames) {
    // Files without a date are all "modified" in the same second: a
    // modification time taken for a date would put them in a burst.
    const QDateTime modified(QDate(2024, 5, 3), QTime(10, 0, 0), Qt::LocalTime);
    QList<JobEntry> entries;
    for (const Frame& frame : frames) {
        const QString path = dir.filePath(frame.name);
        makeFile(path, fileOf(frame), modified);
        QStringList companions;
        if (!frame.companion.isEmpty()) {
            Frame raw = frame;
            raw.name = frame.companion;
            companions.append(dir.filePath(raw.name));
            makeFile(companions.constLast(), fileOf(raw), modified);
        }
        entries.append(JobEntry{path, QString(), companions, frame.shift});
    }
    job.setEntries(entries, 0);
}

bool allRead(const Window& w) {
    if (w.infos.isReading())
        return false;
    for (const QString& file : w.job.files()) {
        if (!w.infos.find(file))
            return false;
    }
    return true;
}

// Each row's place, its burst as a letter in the order the bursts first
// appear in the job: "a2/3" is the second of the three frames of the first
// burst; "-": in none.
QStringList describe(const Window& w) {
    QStringList out;
    QHash<int, QChar> letters;
    for (int row = 0; row < w.job.fileCount(); ++row) {
        const BurstPlace place = w.bursts.placeOf(row);
        if (!place.inBurst()) {
            out.append(QStringLiteral("-"));
            continue;
        }
        if (!letters.contains(place.burst))
            letters.insert(place.burst, QChar(char16_t(u'a' + letters.size())));
        out.append(QStringLiteral("%1%2/%3")
                       .arg(letters.value(place.burst))
                       .arg(place.position)
                       .arg(place.size));
    }
    return out;
}

// The names of the frames of the burst that holds row, in its order.
QStringList membersOf(const Window& w, int row) {
    QStringList names;
    for (const int member : w.bursts.membersOf(row))
        names.append(QFileInfo(w.job.file(member)).fileName());
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Frames)

class tst_BurstTracker : public QObject {
    Q_OBJECT

private slots:
    void findsBurstsInTheJob_data();
    void findsBurstsInTheJob();
    void offReadsNothingUntilTurnedOn();
    void followsTheJob();
    void rowsOutsideTheJob();
};

void tst_BurstTracker::findsBurstsInTheJob_data() {
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QStringList>("firstBurst"); // membersOf the first row in a burst

    QTest::newRow("a gap at the setting joins, a tenth past it parts")
        << Frames{{"a.jpg", "A", "10:00:00", ""},
                  {"b.jpg", "A", "10:00:02", ""},
                  {"c.jpg", "A", "10:00:04", "1"},
                  {"d.jpg", "A", "10:00:06", "1"}}
        << qint64(2000) << QStringList{"a1/2", "a2/2", "b1/2", "b2/2"}
        << QStringList{"a.jpg", "b.jpg"};
    QTest::newRow("a shorter setting parts what 2 seconds join")
        << Frames{{"a.jpg", "A", "10:00:00", ""},
                  {"b.jpg", "A", "10:00:00", "5"},
                  {"c.jpg", "A", "10:00:01", "5"}}
        << qint64(500) << QStringList{"a1/2", "a2/2", "-"} << QStringList{"a.jpg", "b.jpg"};
    QTest::newRow("sub-seconds order the frames of one second")
        << Frames{{"a.jpg", "A", "10:00:00", "3"},
                  {"b.jpg", "A", "10:00:00", "1"},
                  {"c.jpg", "A", "10:00:00", "2"}}
        << qint64(2000) << QStringList{"a3/3", "a1/3", "a2/3"}
        << QStringList{"b.jpg", "c.jpg", "a.jpg"};
    QTest::newRow("two cameras interleaved: a burst each")
        << Frames{{"a.jpg", "A", "10:00:00", ""},
                  {"b.jpg", "B", "10:00:00", "5"},
                  {"c.jpg", "A", "10:00:01", ""},
                  {"d.jpg", "B", "10:00:01", "5"},
                  {"e.jpg", "B", "10:00:30", ""}}
        << qint64(2000) << QStringList{"a1/2", "b1/2", "a2/2", "b2/2", "-"}
        << QStringList{"a.jpg", "c.jpg"};
    QTest::newRow("files without a date are in no burst")
        << Frames{{"a.jpg", "A", "10:00:00", ""},
                  {"b.jpg", "", "", ""},
                  {"c.jpg", "A", "10:00:01", ""},
                  {"d.jpg", "", "", ""}}
        << qint64(2000) << QStringList{"a1/2", "-", "a2/2", "-"} << QStringList{"a.jpg", "c.jpg"};
    QTest::newRow("the camera's burst identifier groups exactly")
        << Frames{{"a.jpg", "iPhone 15 Pro", "10:00:00", "", "5A1D0C7E-X"},
                  {"b.jpg", "iPhone 15 Pro", "10:00:00", "5", "5A1D0C7E-Y"},
                  {"c.jpg", "iPhone 15 Pro", "10:00:10", "", "5A1D0C7E-X"},
                  {"d.jpg", "iPhone 15 Pro", "10:00:01", "", ""}}
        << qint64(2000) << QStringList{"a1/2", "-", "a2/2", "-"} << QStringList{"a.jpg", "c.jpg"};
    QTest::newRow("a RAW and its JPEG are one frame, paired or not")
        << Frames{{"IMG_1.JPG", "A", "10:00:00", "", "", 0, "IMG_1.CR3"},
                  {"IMG_2.JPG", "A", "10:00:01", ""},
                  {"IMG_2.CR3", "A", "10:00:01", ""},
                  {"IMG_3.JPG", "A", "10:00:02", ""},
                  {"IMG_4.CR3", "A", "10:00:03", ""}}
        << qint64(2000) << QStringList{"a1/4", "a2/4", "a2/4", "a3/4", "a4/4"}
        << QStringList{"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG", "IMG_4.CR3"};
    QTest::newRow("each entry's clock correction moves it out of a burst and into one")
        << Frames{{"a.jpg", "A", "10:00:00", "", "", 10},
                  {"b.jpg", "A", "10:00:01", "", "", 20},
                  {"c.jpg", "B", "10:00:00", "", "", 10},
                  {"d.jpg", "B", "10:00:20", "", "", -10}}
        << qint64(2000) << QStringList{"-", "-", "a1/2", "a2/2"} << QStringList{"c.jpg", "d.jpg"};
    QTest::newRow("a camera's correction reaches its picture gathered later")
        << Frames{{"a.jpg", "A", "10:00:00", "", "", 3600}, {"b.jpg", "A", "10:00:01", ""}}
        << qint64(2000) << QStringList{"a1/2", "a2/2"} << QStringList{"a.jpg", "b.jpg"};
    QTest::newRow("a gap of 0 finds none")
        << Frames{{"a.jpg", "A", "10:00:00", ""}, {"b.jpg", "A", "10:00:00", "5"}} << qint64(0)
        << QStringList{"-", "-"} << QStringList{};
}

void tst_BurstTracker::findsBurstsInTheJob() {
    QFETCH(Frames, frames);
    QFETCH(qint64, gap);
    QFETCH(QStringList, places);
    QFETCH(QStringList, firstBurst);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    w.bursts.setGapMs(gap);
    makeJob(w.job, dir, frames);
    if (gap > 0) {
        w.bursts.readJob();
        QTRY_VERIFY(allRead(w));
    }
    QCOMPARE(describe(w), places);
    const int first = int(places.indexOf(QRegularExpression(QStringLiteral("a1/\\d+"))));
    QCOMPARE(first >= 0 ? membersOf(w, first) : QStringList(), firstBurst);
}

void tst_BurstTracker::offReadsNothingUntilTurnedOn() {
    QTemporaryDir dir;
    Window w;
    w.bursts.setGapMs(0);
    makeJob(w.job, dir, {{"a.jpg", "A", "10:00:00", ""}, {"b.jpg", "A", "10:00:01", ""}});
    QSignalSpy changed(&w.bursts, &BurstTracker::burstsChanged);
    w.bursts.readJob();
    QVERIFY(!w.infos.isReading());
    QVERIFY(!w.infos.find(w.job.file(0)));
    QCOMPARE(describe(w), (QStringList{"-", "-"}));

    // Turned on in the dialog: the job is read for it then.
    w.bursts.setGapMs(2000);
    QTRY_COMPARE(describe(w), (QStringList{"a1/2", "a2/2"}));
    // Told once the last of it is in.
    QTRY_VERIFY(!changed.isEmpty());
    changed.clear();
    w.bursts.setGapMs(0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(describe(w), (QStringList{"-", "-"}));
}

void tst_BurstTracker::followsTheJob() {
    QTemporaryDir dir;
    Window w;
    // On A's clock a and b are a second apart, but their corrections set
    // them eleven apart; c, gathered after the correction, takes the
    // camera's (b's, the last) and follows b.
    makeJob(w.job, dir,
            {{"a.jpg", "A", "10:00:00", "", "", 10},
             {"b.jpg", "A", "10:00:01", "", "", 20},
             {"c.jpg", "A", "10:00:02", ""},
             {"d.jpg", "B", "10:00:00", ""}});
    w.bursts.readJob();
    QTRY_VERIFY(allRead(w));
    QCOMPARE(describe(w), (QStringList{"-", "a1/2", "a2/2", "-"}));
    QSignalSpy changed(&w.bursts, &BurstTracker::burstsChanged);

    // One correction for the whole camera: the three a second apart.
    w.ordering.setCameraTimeShift(JobOrdering::cameraOf(*w.infos.find(w.job.file(0))), 30);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(describe(w), (QStringList{"a1/3", "a2/3", "a3/3", "-"}));

    // Rows taken out and moved: the places go with their files.
    w.job.removeFile(1);
    QCOMPARE(describe(w), (QStringList{"a1/2", "a2/2", "-"}));
    w.job.reorder({2, 1, 0});
    QCOMPARE(describe(w), (QStringList{"-", "a2/2", "a1/2"}));
    QCOMPARE(w.bursts.membersOf(1), (QList<int>{2, 1}));

    // A new job: nothing known of it until its files are read.
    const QString e = dir.filePath(QStringLiteral("e.jpg"));
    const QString f = dir.filePath(QStringLiteral("f.jpg"));
    makeFile(e, fileOf({"e.jpg", "C", "12:00:00", ""}));
    makeFile(f, fileOf({"f.jpg", "C", "12:00:01", ""}));
    w.job.replaceFiles({e, f});
    QCOMPARE(describe(w), (QStringList{"-", "-"}));
    changed.clear();
    w.bursts.readJob();
    QTRY_COMPARE(describe(w), (QStringList{"a1/2", "a2/2"}));
    // Told once the last of it is in.
    QTRY_VERIFY(!changed.isEmpty());
}

void tst_BurstTracker::rowsOutsideTheJob() {
    Window w;
    for (const int row : {-1, 0, 5}) {
        QVERIFY(!w.bursts.placeOf(row).inBurst());
        QVERIFY(w.bursts.membersOf(row).isEmpty());
    }
}

QTEST_MAIN(tst_BurstTracker)
#include "tst_BurstTracker.moc"
