// SPDX-License-Identifier: MIT
#include "tests/testfiles.h"
#include "window/inputkind.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Which field a file dropped on the preview or named on the command line goes to.
class tst_InputKind : public QObject
{
    Q_OBJECT

private slots:
    void filesGoWhereTheyServe_data();
    void filesGoWhereTheyServe();
};

void tst_InputKind::filesGoWhereTheyServe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sample");   // copied under `name`; none: `bytes` are written
    QTest::addColumn<QByteArray>("bytes"); // none either: there is no such file
    QTest::addColumn<int>("input");
    const int content = int(CardInput::Content);
    const int background = int(CardInput::Background);
    const int font = int(CardInput::Font);
    QTest::newRow("picture") << "1.png"
                             << "bgimages/1.png" << QByteArray() << background;
    QTest::newRow("font") << "font.TTF"
                          << "fonts/font.TTF" << QByteArray() << font;
    QTest::newRow("card text") << "1.card"
                               << "contents/1.card" << QByteArray() << content;
    QTest::newRow("text of another name")
        << "greeting.txt" << QString() << QByteArray("新年快乐\n") << content;
    // Greetings that start as a BMP or a PGM does are still a card's text by their name.
    QTest::newRow("card starting BM")
        << "bm.card" << QString() << QByteArray("BMX 俱乐部新年快乐\n") << content;
    QTest::newRow("card starting P2, in capitals")
        << "P2.CARD" << QString() << QByteArray("P2 班的同学们：\n新年快乐\n") << content;
    QTest::newRow("the same text named otherwise")
        << "bm.txt" << QString() << QByteArray("BMX 俱乐部新年快乐\n") << background;
    QTest::newRow("picture named .card") << "picture.card"
                                         << "bgimages/1.png" << QByteArray() << content;
    QTest::newRow("missing file") << "missing.png" << QString() << QByteArray() << content;
}

void tst_InputKind::filesGoWhereTheyServe()
{
    QFETCH(QString, name);
    QFETCH(QString, sample);
    QFETCH(QByteArray, bytes);
    QFETCH(int, input);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    if (!sample.isEmpty())
        QVERIFY(QFile::copy(sampleFile(sample), path));
    else if (!bytes.isEmpty())
        writeTestFile(path, bytes);
    QCOMPARE(int(inputKindOf(path)), input);
}

QTEST_GUILESS_MAIN(tst_InputKind)
#include "tst_inputkind.moc"
