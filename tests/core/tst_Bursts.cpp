// Bursts found from the times taken: gaps at and past the setting,
// sub-seconds, two cameras interleaved, pictures without a date, a camera's
// burst identifier, and the setting that turns bursts off.

#include "core/Bursts.h"

#include <QTest>

using namespace velkar;

using Shots = QList<BurstShot>;
using Places = QList<BurstPlace>;
// Lets BurstShot lists serve as a QTest data column.
Q_DECLARE_METATYPE(BurstShot)

namespace {

// An empty id means the shot carries no burst identifier; std::nullopt means the shot has no time
// taken.
BurstShot shot(const char* camera, std::optional<qint64> ms, const char* id = "") {
    return BurstShot{QString::fromLatin1(camera), ms, QString::fromLatin1(id)};
}

// "b0 1/3": burst 0, frame 1 of 3; "-": in none.
QStringList describe(const Places& places) {
    // Pictures outside any burst show as "-".
    QStringList out;
    for (const BurstPlace& p : places)
        out.append(p.inBurst()
                       ? QStringLiteral("b%1 %2/%3").arg(p.burst).arg(p.position).arg(p.size)
                       : QStringLiteral("-"));
    return out;
}

} // namespace

class tst_Bursts : public QObject {
    Q_OBJECT

private slots:
    void findsBursts_data();
    void findsBursts();
};

// The rows check these rules: a gap equal to the setting joins frames, and one millisecond more
// splits them. Within a burst, frames are numbered by time, not by job order. Bursts are grouped
// per camera. A burst identifier groups frames whatever their times, while a frame without one
// next to frames that have one stays out. A lone frame is in no burst. A gap of 0 turns bursts off
// even for shared identifiers. Equal times keep job order.
void tst_Bursts::findsBursts_data() {
    QTest::addColumn<Shots>("shots");
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a gap at the setting joins, one past it parts")
        << Shots{shot("A", 0), shot("A", 2000), shot("A", 4001), shot("A", 6001)} << qint64(2000)
        << QStringList{"b0 1/2", "b0 2/2", "b1 1/2", "b1 2/2"};
    QTest::newRow("ten frames a second, out of order in the job, by their sub-seconds")
        << Shots{shot("A", 1200), shot("A", 1000), shot("A", 1100)} << qint64(2000)
        << QStringList{"b0 3/3", "b0 1/3", "b0 2/3"};
    QTest::newRow("two cameras interleaved: each its own burst")
        << Shots{shot("A", 0), shot("B", 100), shot("A", 500), shot("B", 600), shot("B", 9000)}
        << qint64(2000) << QStringList{"b0 1/2", "b1 1/2", "b0 2/2", "b1 2/2", "-"};
    QTest::newRow("no date taken: never in a burst")
        << Shots{shot("A", 0), shot("A", std::nullopt), shot("A", 100), shot("", std::nullopt)}
        << qint64(2000) << QStringList{"b0 1/2", "-", "b0 2/2", "-"};
    QTest::newRow("a lone frame is no burst")
        << Shots{shot("A", 0), shot("A", 5000)} << qint64(2000) << QStringList{"-", "-"};
    QTest::newRow("the camera's identifier groups exactly, whatever the times")
        << Shots{shot("P", 0, "X"), shot("P", 100, "Y"), shot("P", 60000, "X"), shot("P", 200, "Y"),
                 shot("P", 300)}
        << qint64(2000) << QStringList{"b0 1/2", "b1 1/2", "b0 2/2", "b1 2/2", "-"};
    QTest::newRow("a gap of 0 turns bursts off")
        << Shots{shot("A", 0), shot("A", 0, "X"), shot("A", 0, "X")} << qint64(0)
        << QStringList{"-", "-", "-"};
    QTest::newRow("equal times: in the order of the job")
        << Shots{shot("A", 500), shot("A", 500)} << qint64(2000) << QStringList{"b0 1/2", "b0 2/2"};
}

void tst_Bursts::findsBursts() {
    QFETCH(Shots, shots);
    QFETCH(qint64, gap);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(findBursts(shots, gap)), expected);
}

QTEST_GUILESS_MAIN(tst_Bursts)
#include "tst_Bursts.moc"
