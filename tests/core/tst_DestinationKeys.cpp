/*
 * Tests the single-letter keys given to destinations: automaticKey picks one letter for a name,
 * giveAutomaticKeys fills a list in order, and setDestinationKey moves a chosen key between
 * destinations. Keys are stored in a [DestinationKeys] section of Names and Keys lines, written by
 * saveDestinationList and matched back by name when loadDestinationFile, readDestinationFiles with
 * applyDestinationFiles, or loadSettings reads the file. The helpers build lists (named), show
 * "name:key" strings (keyed), turn a string into a set of taken letters (letters), and strip the
 * key section (withoutSection) so that a keyed file can be compared with one saved without keys.
 */
#include "core/DataFile.h"
#include "core/DestinationFile.h"
#include "core/DestinationKeys.h"
#include "core/JobModel.h"
#include "core/SettingsFile.h"
#include "support/FileFixtures.h"
#include "util/IniLineReader.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace velkar;
using namespace velkar::test;

namespace {

QList<Destination> named(const QStringList& names) {
    // Each destination's folder is its name between slashes, and its key is left unset.
    QList<Destination> list;
    for (const QString& n : names)
        list.append(Destination{n, QStringLiteral("/") + n + QStringLiteral("/")});
    return list;
}

// "name:key" for each destination ("name:" without a key), for comparisons
// that show both.
QStringList keyed(const QList<Destination>& list) {
    QStringList out;
    for (const Destination& d : list)
        out.append(d.name + u':' + (d.key.isNull() ? QString() : QString(d.key)));
    return out;
}

QSet<QChar> letters(const QString& s) {
    // The characters of s as a set, passed to automaticKey as the letters already taken.
    QSet<QChar> set;
    for (QChar c : s)
        set.insert(c);
    return set;
}

// The file without the lines of one section and the blank line that parts
// it from the section before: all that a reader blind to that section could
// ever see.
QByteArray withoutSection(QByteArray file, const QByteArray& header) {
    // The final CRLF is cut before splitting so that it does not yield an empty last line, and it
    // is put back after joining.
    const bool lineEnd = file.endsWith("\r\n");
    if (lineEnd)
        file.chop(2);
    QList<QByteArray> kept;
    bool inside = false;
    for (const QByteArray& line : file.split('\n')) {
        const QByteArray bare = line.endsWith('\r') ? line.chopped(1) : line;
        if (bare.startsWith('[')) {
            // Each header line switches the state, so only lines under the given header are
            // dropped, up to the next header.
            inside = bare == header;
            // The blank line before the dropped header goes too, as a save puts one there;
            // "A=1\r\n\r\n[DestinationKeys]\r\nNames=x\r\n" becomes "A=1\r\n".
            if (inside && !kept.isEmpty() && kept.constLast().trimmed().isEmpty())
                kept.removeLast();
        }
        if (!inside)
            kept.append(bare);
    }
    QByteArray out = kept.join("\r\n");
    // When nothing is left the result stays empty rather than a lone CRLF.
    if (lineEnd && !out.isEmpty())
        out += "\r\n";
    return out;
}

} // namespace

class TestDestinationKeys : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString at(const QString& relative) const { return m_dir->filePath(relative); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    // Rows: the key is the first free letter of the name, folded to lower case a–z; failing that,
    // the first free letter from a to z; with all 26 taken there is none.
    void automaticKey_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first letter") << "flowers"
                                      << ""
                                      << "f";
        QTest::newRow("first letter taken: the next of the name") << "forest"
                                                                  << "f"
                                                                  << "o";
        QTest::newRow("upper case folds") << "Forest"
                                          << ""
                                          << "f";
        QTest::newRow("digits and blanks skipped") << "2024 trip"
                                                   << ""
                                                   << "t";
        // Both a and b are taken and the name has no other letter, so the first free letter in
        // alphabetical order, c, is chosen.
        QTest::newRow("every letter of the name taken") << "abba"
                                                        << "ab"
                                                        << "c";
        QTest::newRow("Japanese name: first free letter") << QStringLiteral("花") << "ab"
                                                          << "c";
        // The Latin letters inside the name still count: K folds to k.
        QTest::newRow("Japanese with Latin inside") << QStringLiteral("旅行 Kyoto") << ""
                                                    << "k";
        // Full-width and accented letters fold to plain a–z, so Ｆ gives f and É gives e.
        QTest::newRow("full-width Latin") << QStringLiteral("Ｆｏｏ") << ""
                                          << "f";
        QTest::newRow("accent folded") << QStringLiteral("Été") << ""
                                       << "e";
        // Cyrillic letters never yield a key; with a taken, the first free letter is b.
        QTest::newRow("Cyrillic is not a key") << QStringLiteral("Фото") << "a"
                                               << "b";
        QTest::newRow("all but z taken") << "abc"
                                         << "abcdefghijklmnopqrstuvwxy"
                                         << "z";
        QTest::newRow("all taken") << "abc"
                                   << "abcdefghijklmnopqrstuvwxyz"
                                   << "";
    }
    void automaticKey() {
        QFETCH(QString, name);
        QFETCH(QString, taken);
        QFETCH(QString, expected);
        const QChar key = velkar::automaticKey(name, letters(taken));
        // A null QChar means no key and is compared as an empty string.
        QCOMPARE(key.isNull() ? QString() : QString(key), expected);
    }

    // Keys are given in list order, and each destination avoids the letters given before it.
    void automaticKeysInListOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("same first letter")
            << QStringList{"flowers", "forest"} << QStringList{"flowers:f", "forest:o"};
        QTest::newRow("order decides")
            << QStringList{"forest", "flowers"} << QStringList{"forest:f", "flowers:l"};
        // 花 has no Latin letter, so it takes a; alps then skips a and takes l; 海 takes the next
        // free letter, b.
        QTest::newRow("Japanese names take free letters")
            << QStringList{QStringLiteral("花"), "alps", QStringLiteral("海")}
            << QStringList{QStringLiteral("花:a"), "alps:l", QStringLiteral("海:b")};
        // A repeated name still gets a different key: c is taken, so the next letter of "cat", a.
        QTest::newRow("same name twice")
            << QStringList{"cat", "cat"} << QStringList{"cat:c", "cat:a"};
    }
    void automaticKeysInListOrder() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QList<Destination> list = named(names);
        giveAutomaticKeys(list);
        QCOMPARE(keyed(list), expected);
    }

    void automaticKeysKeepTheChosenOnes() {
        QList<Destination> list = named({"flowers", "forest", "fields"});
        // The key chosen for forest is kept and counts as taken, so flowers takes l after f, and
        // fields takes i.
        list[1].key = u'f';
        // Only the ones marked need a key; the one without stays without.
        giveAutomaticKeys(list, {true, false, true});
        QCOMPARE(keyed(list), (QStringList{"flowers:l", "forest:f", "fields:i"}));
    }

    void chosenKeyChangesPlacesWithItsHolder() {
        QList<Destination> list = named({"flowers", "forest", "sea"});
        // Automatic keys at the start: flowers:f, forest:o, sea:s.
        giveAutomaticKeys(list);
        // Giving forest the f held by flowers swaps them, so flowers takes forest's old o.
        QVERIFY(setDestinationKey(list, 1, u'f'));
        QCOMPARE(keyed(list), (QStringList{"flowers:o", "forest:f", "sea:s"}));
        // A free letter is simply taken, and nothing else changes.
        QVERIFY(setDestinationKey(list, 2, u'x'));
        QCOMPARE(keyed(list), (QStringList{"flowers:o", "forest:f", "sea:x"}));
        // A null key clears the destination's key and returns true.
        QVERIFY(setDestinationKey(list, 2, QChar()));
        QCOMPARE(keyed(list), (QStringList{"flowers:o", "forest:f", "sea:"}));
        // A key taken from one without a key leaves it without.
        QVERIFY(setDestinationKey(list, 2, u'o'));
        QCOMPARE(keyed(list), (QStringList{"flowers:", "forest:f", "sea:o"}));
        // Digits belong to the number palette; upper case is not stored.
        QVERIFY(!setDestinationKey(list, 0, u'1'));
        QVERIFY(!setDestinationKey(list, 0, u'F'));
        // An index past the end is refused as well, and the list stays unchanged.
        QVERIFY(!setDestinationKey(list, 3, u'q'));
        QCOMPARE(keyed(list), (QStringList{"flowers:", "forest:f", "sea:o"}));
    }

    // Chosen keys survive a save and a reading of the file, the settings
    // file's way and the destination file's way alike.
    void keysSurviveSaveAndLoad() {
        QList<Destination> list = named({"flowers", "forest", QStringLiteral("花"), "sea"});
        // Before the changes the keys are flowers:f, forest:o, 花:a, sea:s; giving forest f swaps f
        // and o, and sea is cleared.
        giveAutomaticKeys(list);
        setDestinationKey(list, 1, u'f');
        setDestinationKey(list, 3, QChar());
        const QString kvp = at(QStringLiteral("job.KVP"));
        saveDestinationList(kvp, list);

        JobModel job;
        QVERIFY(loadDestinationFile(job, kvp));
        // The slice from index 1 skips the cancel entry at the front.
        QCOMPARE(keyed(job.destinations().mid(1, 4)),
                 (QStringList{"flowers:o", "forest:f", QStringLiteral("花:a"), "sea:"}));
        QCOMPARE(job.destinations().mid(1, 4), list);

        // The second route reads the file with default Settings and Options, then applies the
        // result to a fresh model.
        const DestinationFilesRead read = readDestinationFiles({kvp}, Settings(), Options());
        JobModel opened;
        QVERIFY(applyDestinationFiles(opened, read));
        QCOMPARE(opened.destinations().mid(1, 4), list);
    }

    // What an older version reads of a file with keys is exactly what it
    // reads of the same list saved without them; the key section is the only
    // difference between the two files.
    void olderReaderSeesTheFileUnchanged_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("new file") << QByteArray();
        QTest::newRow("settings file with other sections")
            << QByteArray("; mine\r\n[Setting]\r\nAsRename=0\r\n[Folder]\r\nSendName=Old\r\n"
                          "SendFolder=/old/\r\n[Advanced]\r\nFileCount=5\r\n");
        QTest::newRow("keys saved before")
            << QByteArray("[Folder]\r\nSendName=Old\r\nSendFolder=/old/\r\n\r\n"
                          "[DestinationKeys]\r\nNames=Old\r\nKeys=q\r\n");
    }
    void olderReaderSeesTheFileUnchanged() {
        QFETCH(QByteArray, before);
        // "a, b" holds a comma and a blank, so it must be quoted in SendName and in Names alike.
        QList<Destination> list = named({"flowers", "forest", "a, b"});
        giveAutomaticKeys(list);
        const QString withKeys = at(QStringLiteral("keys.INI"));
        const QString plain = at(QStringLiteral("plain.INI"));
        if (!before.isEmpty()) {
            makeFile(withKeys, before);
            // The plain file starts from the same text minus any old key section, so the two saved
            // files may differ only by that section.
            makeFile(plain, withoutSection(before, "[DestinationKeys]"));
        }
        saveDestinationList(withKeys, list);
        saveDestinationList(plain, QStringList{"flowers", "forest", "a, b"},
                            QStringList{"/flowers/", "/forest/", "/a, b/"});

        const QByteArray keysFile = contentOf(withKeys);
        // Names are quoted as SendName is; the keys are f, o (f taken) and a, the first letter of
        // "a, b".
        QVERIFY2(keysFile.contains("[DestinationKeys]\r\nNames=flowers,forest,\"a, b\"\r\n"
                                   "Keys=f,o,a\r\n"),
                 keysFile.constData());
        QCOMPARE(withoutSection(keysFile, "[DestinationKeys]"), contentOf(plain));
        // The exact line reader, as the older version reads the list.
        for (const char* key : {"SendName", "SendFolder"}) {
            // readIniLineValue, with "-" as the default, returns the raw values for both files,
            // and they must be equal.
            QCOMPARE(readIniLineValue(withKeys, "Folder", QLatin1String(key), "-"),
                     readIniLineValue(plain, "Folder", QLatin1String(key), "-"));
        }
        // And read back by today's reader, the same destinations.
        JobModel fromKeys;
        JobModel fromPlain;
        loadSettings(fromKeys, withKeys);
        loadSettings(fromPlain, plain);
        QCOMPARE(fromKeys.destinationNames(), fromPlain.destinationNames());
        QCOMPARE(fromKeys.destinationFolders(), fromPlain.destinationFolders());
        QCOMPARE(fromKeys.settings.fileCount, fromPlain.settings.fileCount);
        QCOMPARE(fromKeys.settings.asRename, fromPlain.settings.asRename);
        // The keys read back, between the cancel entry and the last entry, are the ones given
        // before saving.
        QCOMPARE(fromKeys.destinations().mid(1, 3), list);
    }

    // A file from an older version has no keys: the destinations get the
    // automatic ones. One that an older version edited after the keys were
    // saved keeps the keys of the names it still holds.
    void storedKeysAreMatchedByName_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        // All rows share this [Folder] section of three destinations.
        const QByteArray folder = "[Folder]\r\nSendName=flowers,forest,sea\r\n"
                                  "SendFolder=/fl/,/fo/,/s/\r\n";
        QTest::newRow("no key section") << folder << QStringList{"flowers:f", "forest:o", "sea:s"};
        QTest::newRow("keys as saved")
            << folder + "[DestinationKeys]\r\nNames=flowers,forest,sea\r\nKeys=o,f,x\r\n"
            << QStringList{"flowers:o", "forest:f", "sea:x"};
        QTest::newRow("reordered by an older version")
            << folder + "[DestinationKeys]\r\nNames=sea,forest,flowers\r\nKeys=x,f,o\r\n"
            << QStringList{"flowers:o", "forest:f", "sea:x"};
        // Here flowers has no stored key; f is held by forest, so flowers takes the next letter of
        // its name, l.
        QTest::newRow("one added by an older version gets a free letter")
            << folder + "[DestinationKeys]\r\nNames=forest,sea\r\nKeys=f,s\r\n"
            << QStringList{"flowers:l", "forest:f", "sea:s"};
        // An empty key stored for a listed name stays empty instead of getting an automatic one.
        QTest::newRow("a key taken away stays away")
            << folder + "[DestinationKeys]\r\nNames=flowers,forest,sea\r\nKeys=f,,s\r\n"
            << QStringList{"flowers:f", "forest:", "sea:s"};
        // Here every stored key is dropped, and all three get the automatic keys, just as with no
        // section.
        QTest::newRow("bad or doubled stored keys count as none")
            << folder + "[DestinationKeys]\r\nNames=flowers,forest,sea\r\nKeys=F,f,7\r\n"
            << QStringList{"flowers:f", "forest:o", "sea:s"};
        // Without a Keys line the section counts as missing.
        QTest::newRow("section without Keys line")
            << folder + "[DestinationKeys]\r\nNames=flowers,forest,sea\r\n"
            << QStringList{"flowers:f", "forest:o", "sea:s"};
    }
    void storedKeysAreMatchedByName() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        const QString ini = at(QStringLiteral("velkar.INI"));
        makeFile(ini, file);
        JobModel job;
        loadSettings(job, ini);
        // Subtracting two leaves out the cancel entry at the front and the trash entry at the end.
        QCOMPARE(keyed(job.destinations().mid(1, job.destinationCount() - 2)), expected);
        // The cancel and trash entries have the keys of their own.
        QVERIFY(job.destinations().constFirst().key.isNull());
        QVERIFY(job.destinations().constLast().key.isNull());
    }
};

QTEST_GUILESS_MAIN(TestDestinationKeys)
#include "tst_DestinationKeys.moc"
