// SPDX-License-Identifier: MIT
#include "rendering/inputfile.h"
#include "tests/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_InputFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pathKinds_data();
    void pathKinds();
    void relativePathsFollowTheWorkingDirectory();

private:
    QTemporaryDir dir;
};

void tst_InputFile::initTestCase()
{
    QVERIFY(dir.isValid());
    writeTestFile(dir.filePath("file.card"), "X");
    QVERIFY(QFile::link(dir.filePath("file.card"), dir.filePath("link-to-file")));
    QVERIFY(QFile::link(dir.filePath("missing"), dir.filePath("dangling-link")));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(QFile::link(dir.filePath("folder"), dir.filePath("link-to-folder")));
    QVERIFY(QFile::link(dir.filePath("loop-a"), dir.filePath("loop-b")));
    QVERIFY(QFile::link(dir.filePath("loop-b"), dir.filePath("loop-a")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
}

void tst_InputFile::pathKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("regular file") << "file.card" << true;
    QTest::newRow("link to a file") << "link-to-file" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("dangling link") << "dangling-link" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("link to a folder") << "link-to-folder" << false;
    QTest::newRow("link loop") << "loop-a" << false;
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("trailing space is not trimmed") << "file.card " << false;
}

void tst_InputFile::pathKinds()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(checkFilepath(dir.filePath(name)), accepted);
}

void tst_InputFile::relativePathsFollowTheWorkingDirectory()
{
    QVERIFY(!checkFilepath(QString()));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const bool relativeFound = checkFilepath("file.card");
    const bool folderRefused = !checkFilepath("folder");
    QDir::setCurrent(previous);
    QVERIFY(relativeFound);
    QVERIFY(folderRefused);
    QVERIFY(!checkFilepath("file.card"));
}

QTEST_GUILESS_MAIN(tst_InputFile)
#include "tst_inputfile.moc"
