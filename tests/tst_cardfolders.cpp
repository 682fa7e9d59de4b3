// SPDX-License-Identifier: MIT
#include "cli/cardfolders.h"
#include "tests/systemfaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// Opens folders by relative name below an output folder, twice each through one CardFolders
// object, and compares the error, 0 for success, with the table's. Every row starts from a fresh
// temporary tree: an output folder holding a folder, a file and, where links can be made, a link
// to a second temporary folder. The last checks look at the disk itself, so a file put in the
// wrong place shows even when the call reports success.
class tst_CardFolders : public QObject
{
    Q_OBJECT

private slots:
    void opens_data();
    void opens();
};

void tst_CardFolders::opens_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("error");    // 0: opened
    QTest::addColumn<QString>("made"); // the folder that then stands under the output folder

    QTest::newRow("made") << "00012" << 0 << "00012";
    QTest::newRow("made in two levels") << "01/012" << 0 << "01/012";
    QTest::newRow("standing already") << "there" << 0 << "there";
    QTest::newRow("a link is not followed") << "link" << ENOTDIR << QString();
    QTest::newRow("nor one above") << "link/0" << ENOTDIR << QString();
    QTest::newRow("a file stands there") << "file" << ENOTDIR << QString();
    QTest::newRow("climbing out") << "00/../.." << EINVAL << QString();
    QTest::newRow("an empty name") << "00//1" << EINVAL << QString();
}

// A card's folder is made below the output folder, never through a link, and a file is written
// into the folder opened.
void tst_CardFolders::opens()
{
    QFETCH(QString, relative);
    QFETCH(int, error);
    QFETCH(QString, made);
    QTemporaryDir top;
    QTemporaryDir elsewhere;
    QVERIFY(top.isValid() && elsewhere.isValid());
    const QDir dir(top.path());
    QVERIFY(dir.mkdir(QStringLiteral("out")) && dir.mkdir(QStringLiteral("out/there")));
    // Just the link rows are skipped where no link can be made; the others run there without one.
    if (relative.startsWith(QLatin1String("link")))
        SKIP_WITHOUT(FaultInjector::SymbolicLink);
    if (missingFaultInjector(FaultInjector::SymbolicLink).isEmpty())
        QVERIFY(makeLink(elsewhere.path(), dir.filePath(QStringLiteral("out/link"))));
    QFile file(dir.filePath(QStringLiteral("out/file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Result<OutputFolder, int> output = OutputFolder::open(dir.filePath(QStringLiteral("out")));
    QVERIFY(output);
    CardFolders folders(*output);
    for (int time = 0; time < 2; ++time) { // the second from what is kept open
        const Result<std::shared_ptr<const OutputFolder>, int> opened = folders.open(relative);
        QCOMPARE(opened ? 0 : opened.failure(), error);
        if (opened) {
            // The check after the loop looks for card.jpg, which the first round writes; the
            // second round writes under a name of its own.
            QVERIFY((*opened)->system().createFile(time == 0 ? "card.jpg" : "again.jpg", 0600));
        }
    }
    if (!made.isEmpty())
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("out/") + made + "/card.jpg")).isFile());
    QVERIFY2(QDir(elsewhere.path()).isEmpty(), "a link was followed");
    // From the output folder, 00/../.. leads to the top folder, so a card.jpg written through that
    // name would stand here.
    QVERIFY2(!QFileInfo::exists(dir.filePath(QStringLiteral("card.jpg"))), "the folder was left");
}

QTEST_GUILESS_MAIN(tst_CardFolders)
#include "tst_cardfolders.moc"
