// SPDX-License-Identifier: MIT
#include "tests/testfiles.h"
#include "window/defaultpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The fields start with the working directory's files where it has them and with the installed
// samples where it does not; the icon always shows.
class tst_DefaultPaths : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fieldStartsWithTheFileThatExists_data();
    void fieldStartsWithTheFileThatExists();
    void iconComesFromTheWorkingDirectoryFirst();
    void iconFallsBackToTheCompiledInCopy();

private:
    QString previousDir;
    std::unique_ptr<QTemporaryDir> workDir;
    std::unique_ptr<QTemporaryDir> sampleDir;
};

namespace {

const QString contentPath = QStringLiteral("contents/1.card");

enum class Entry
{
    Missing,
    File,
    Folder,
    DanglingLink,
};

void make(const QString &root, Entry entry)
{
    const QString path = root + QLatin1Char('/') + contentPath;
    QVERIFY(QDir(root).mkpath(QStringLiteral("contents")));
    switch (entry) {
    case Entry::Missing:
        break;
    case Entry::File:
        writeTestFile(path, "新年快乐");
        break;
    case Entry::Folder:
        QVERIFY(QDir(root).mkpath(contentPath));
        break;
    case Entry::DanglingLink:
        QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), path));
        break;
    }
}

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void tst_DefaultPaths::init()
{
    previousDir = QDir::currentPath();
    workDir = std::make_unique<QTemporaryDir>();
    sampleDir = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir->isValid() && sampleDir->isValid());
    QVERIFY(QDir::setCurrent(workDir->path()));
}

void tst_DefaultPaths::cleanup()
{
    QDir::setCurrent(previousDir);
    workDir.reset();
    sampleDir.reset();
}

void tst_DefaultPaths::fieldStartsWithTheFileThatExists_data()
{
    QTest::addColumn<int>("inWorkDir");
    QTest::addColumn<int>("inSamples");
    QTest::addColumn<bool>("expectInstalled");

    QTest::newRow("both have it") << int(Entry::File) << int(Entry::File) << false;
    QTest::newRow("only the working directory") << int(Entry::File) << int(Entry::Missing) << false;
    QTest::newRow("only the samples") << int(Entry::Missing) << int(Entry::File) << true;
    QTest::newRow("neither") << int(Entry::Missing) << int(Entry::Missing) << false;
    QTest::newRow("a folder of that name here") << int(Entry::Folder) << int(Entry::File) << true;
    QTest::newRow("a dangling link here") << int(Entry::DanglingLink) << int(Entry::File) << true;
    QTest::newRow("a folder among the samples")
        << int(Entry::Missing) << int(Entry::Folder) << false;
}

void tst_DefaultPaths::fieldStartsWithTheFileThatExists()
{
    QFETCH(int, inWorkDir);
    QFETCH(int, inSamples);
    QFETCH(bool, expectInstalled);
    make(workDir->path(), Entry(inWorkDir));
    make(sampleDir->path(), Entry(inSamples));

    const QString path = defaultInputPath(contentPath, sampleDir->path());
    QCOMPARE(path, expectInstalled ? sampleDir->filePath(contentPath) : contentPath);
    if (expectInstalled)
        QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
}

void tst_DefaultPaths::iconComesFromTheWorkingDirectoryFirst()
{
    QVERIFY(QDir().mkpath(QStringLiteral("icon")));
    writeTestPicture(QStringLiteral("icon/icon.png"), filledPicture(64, 64, qRgb(0, 0, 255)),
                     "PNG");
    const QImage shown = iconImage(defaultWindowIcon());
    QCOMPARE(shown.pixel(32, 32), qRgb(0, 0, 255));
}

void tst_DefaultPaths::iconFallsBackToTheCompiledInCopy()
{
    const QIcon icon = defaultWindowIcon();
    QVERIFY(!icon.isNull());
    const QPixmap sample(sampleFile(QStringLiteral("icon/icon.png")));
    QVERIFY(!sample.isNull());
    QCOMPARE(iconImage(icon), iconImage(QIcon(sample)));
}

QTEST_MAIN(tst_DefaultPaths)
#include "tst_defaultpaths.moc"
