/*
 * Checks how PictureSettings turns a file's size into a scale step using its three byte
 * thresholds, and the name shown for each step. Each row sets all three thresholds on a
 * default-built settings object. It expects step 0 up to and including the first threshold, 1 up
 * to the second, 2 up to the third and 3 above them. Sizes of zero or below count as step 0 when
 * the thresholds are positive. Only steps 0 to 3 have names; any other step gives an empty name.
 */
#include "images/PictureSettings.h"

#include <QTest>
#include <limits>

using namespace velkar;

class TestPictureSettings : public QObject {
    Q_OBJECT
private slots:
    void scaleForSize_data();
    void scaleForSize();
    void scaleName_data();
    void scaleName();
};

void TestPictureSettings::scaleForSize_data() {
    QTest::addColumn<qint32>("byte1");
    QTest::addColumn<qint32>("byte2");
    QTest::addColumn<qint32>("byte3");
    QTest::addColumn<qint32>("size");
    QTest::addColumn<int>("scale");

    // Worked bounds: 40960 gives step 0 and 40961 gives step 1, so each threshold belongs to the
    // smaller step.
    const qint32 b1 = 40960, b2 = 204800, b3 = 5242880;
    QTest::newRow("empty file") << b1 << b2 << b3 << 0 << 0;
    QTest::newRow("negative size") << b1 << b2 << b3 << -1 << 0;
    QTest::newRow("below first") << b1 << b2 << b3 << b1 - 1 << 0;
    QTest::newRow("at first") << b1 << b2 << b3 << b1 << 0;
    QTest::newRow("above first") << b1 << b2 << b3 << b1 + 1 << 1;
    QTest::newRow("at second") << b1 << b2 << b3 << b2 << 1;
    QTest::newRow("above second") << b1 << b2 << b3 << b2 + 1 << 2;
    QTest::newRow("at third") << b1 << b2 << b3 << b3 << 2;
    QTest::newRow("above third") << b1 << b2 << b3 << b3 + 1 << 3;
    QTest::newRow("6 MB") << b1 << b2 << b3 << 6000000 << 3;
    QTest::newRow("largest") << b1 << b2 << b3 << std::numeric_limits<qint32>::max() << 3;
    // Thresholds out of order: the first test that holds wins.
    QTest::newRow("descending, above first") << 1000 << 500 << 100 << 1500 << 3;
    QTest::newRow("descending, below first") << 1000 << 500 << 100 << 700 << 0;
    QTest::newRow("third below second") << 10 << 1000 << 100 << 500 << 1;
    // Every threshold is below zero, so a size of 0 passes none of them and lands on step 3.
    QTest::newRow("negative thresholds") << -5 << -3 << -1 << 0 << 3;
}

void TestPictureSettings::scaleForSize() {
    QFETCH(qint32, byte1);
    QFETCH(qint32, byte2);
    QFETCH(qint32, byte3);
    QFETCH(qint32, size);
    QFETCH(int, scale);
    PictureSettings s;
    s.scaleByte1 = byte1;
    s.scaleByte2 = byte2;
    s.scaleByte3 = byte3;
    QCOMPARE(int(s.scaleForSize(size)), scale);
}

void TestPictureSettings::scaleName_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "Full Size";
    QTest::newRow("1") << 1 << "Half Size";
    QTest::newRow("2") << 2 << "1/4 Size";
    QTest::newRow("3") << 3 << "1/8 Size";
    QTest::newRow("4") << 4 << "";
    QTest::newRow("255") << 255 << "";
}

void TestPictureSettings::scaleName() {
    QFETCH(int, scale);
    QFETCH(QString, name);
    // The quint8 cast lets row 255 test the top of the type's range without wrapping.
    QCOMPARE(scaleName(quint8(scale)), name);
}

QTEST_GUILESS_MAIN(TestPictureSettings)
#include "tst_picturesettings.moc"
