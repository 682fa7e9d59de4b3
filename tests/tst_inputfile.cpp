// SPDX-License-Identifier: MIT
#include "rendering/support/inputfile.h"
#include "tests/enumnames.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks which paths are accepted as input files and which problem is named for the others. One
// temporary folder is filled once with a file, a folder, links and a FIFO, and the tests then look
// paths up in it without changing it. Links and the FIFO are made where the system allows, and the
// rows that need them are skipped elsewhere. The declaration here lets the expected problem travel
// through a test data column.
Q_DECLARE_METATYPE(std::optional<CardProblem>)

class tst_InputFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, which rely on the entries it makes.
    void initTestCase();
    void pathKinds_data();
    void pathKinds();
    void relativePathsFollowTheWorkingDirectory();

private:
    // Shared by the tests and deleted along with the test object.
    QTemporaryDir dir;
};

void tst_InputFile::initTestCase()
{
    QVERIFY(dir.isValid());
    writeTestFile(dir.filePath("file.card"), "X");
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    // An empty answer means that links can be made here. The target comes first and the link
    // second; "missing" is never created, and the two loop links point at each other.
    if (missingFaultInjector(FaultInjector::SymbolicLink).isEmpty()) {
        QVERIFY(makeLink(dir.filePath("file.card"), dir.filePath("link-to-file")));
        QVERIFY(makeLink(dir.filePath("missing"), dir.filePath("dangling-link")));
        QVERIFY(makeLink(dir.filePath("folder"), dir.filePath("link-to-folder")));
        QVERIFY(makeLink(dir.filePath("loop-a"), dir.filePath("loop-b")));
        QVERIFY(makeLink(dir.filePath("loop-b"), dir.filePath("loop-a")));
    }
    if (missingFaultInjector(FaultInjector::Fifo).isEmpty())
        QVERIFY(makeFifo(dir.filePath("fifo")));
}

void tst_InputFile::pathKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<CardProblem>>("problem"); // nothing: accepted
    // Left empty on purpose: no problem is the expected result for an accepted path.
    const std::optional<CardProblem> accepted;
    QTest::newRow("regular file") << "file.card" << accepted;
    QTest::newRow("link to a file") << "link-to-file" << accepted;
    QTest::newRow("missing") << "missing" << std::optional(CardProblem::Missing);
    QTest::newRow("dangling link") << "dangling-link" << std::optional(CardProblem::Missing);
    QTest::newRow("folder") << "folder" << std::optional(CardProblem::Folder);
    QTest::newRow("link to a folder") << "link-to-folder" << std::optional(CardProblem::Folder);
    QTest::newRow("link loop") << "loop-a" << std::optional(CardProblem::Missing);
    QTest::newRow("FIFO") << "fifo" << std::optional(CardProblem::NotRegularFile);
    // "file.card" exists, so trimming the name would wrongly find it.
    QTest::newRow("trailing space is not trimmed")
        << "file.card " << std::optional(CardProblem::Missing);
}

void tst_InputFile::pathKinds()
{
    QFETCH(QString, name);
    QFETCH(std::optional<CardProblem>, problem);
    // These names match the entries that initTestCase() may have left out; without the skip their
    // rows would fail or pass for the wrong reason.
    if (name == QLatin1String("fifo"))
        SKIP_WITHOUT(FaultInjector::Fifo);
    else if (name.contains(QLatin1String("link")) || name.startsWith(QLatin1String("loop")))
        SKIP_WITHOUT(FaultInjector::SymbolicLink);
    const QString path = dir.filePath(name);
    QCOMPARE(checkFilepath(path), !problem);
    const std::optional<CardProblem> found = pathProblem(path);
    // Comparing presence first ends the test on a mismatch, so `found` holds a value when it is
    // read below.
    QCOMPARE(found.has_value(), problem.has_value());
    if (problem)
        QCOMPARE(*found, *problem);
}

void tst_InputFile::relativePathsFollowTheWorkingDirectory()
{
    QVERIFY(!checkFilepath(QString()));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The results are kept and checked after the old folder is restored, because a failing QVERIFY
    // returns at once and would leave the process in the temporary folder.
    const bool relativeFound = checkFilepath("file.card");
    const bool folderRefused = !checkFilepath("folder");
    QDir::setCurrent(previous);
    QVERIFY(relativeFound);
    QVERIFY(folderRefused);
    // The same name is refused again once the working directory is back, so the earlier answer was
    // not remembered.
    QVERIFY(!checkFilepath("file.card"));
}

QTEST_GUILESS_MAIN(tst_InputFile)
#include "tst_inputfile.moc"
