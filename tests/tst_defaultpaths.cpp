// SPDX-License-Identifier: MIT
#include "tests/testfiles.h"
#include "window/defaultpaths.h"
#include "window/desktopidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The fields start with the working directory's files where it has them and with the installed
// samples where it does not; dialogs open in a folder the program may write in; the icon comes
// from the icon theme or the program, never from the working directory.
class tst_DefaultPaths : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well, so no row sees files left by the one
    // before.
    void init();
    void cleanup();
    void fieldStartsWithTheFileThatExists_data();
    void fieldStartsWithTheFileThatExists();
    void dialogsOpenInTheFirstWritableFolder_data();
    void dialogsOpenInTheFirstWritableFolder();
    void iconIsTheProgramsOwn_data();
    void iconIsTheProgramsOwn();

private:
    // The working directory belongs to the whole process, so the one found at the start is kept
    // here for cleanup to restore.
    QString previousDir;
    // Held by pointer so that init can make a new folder for each row and cleanup can delete it;
    // QTemporaryDir removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> workDir;
    std::unique_ptr<QTemporaryDir> sampleDir;
};

namespace {

// Relative on purpose: the same path is looked up from the working directory and joined to the
// samples folder.
const QString contentPath = QStringLiteral("contents/1.card");

enum class Entry
{
    Missing,
    File,
    Folder,
    DanglingLink,
};

} // namespace

// Lets Entry travel through addColumn and QFETCH. The macro has to stand at global scope, which is
// why the unnamed namespace closes before it and opens again after it.
Q_DECLARE_METATYPE(Entry)

namespace {

// Puts the wanted kind of entry at contentPath under root. A QVERIFY that fails here returns from
// this helper alone; the failure is recorded, but the calling test runs on.
void make(const QString &root, Entry entry)
{
    const QString path = root + QLatin1Char('/') + contentPath;
    // The parent folder is made even for Missing, so that row lacks just the last part of the
    // path.
    QVERIFY(QDir(root).mkpath(QStringLiteral("contents")));
    switch (entry) {
    case Entry::Missing:
        break;
    case Entry::File:
        writeTestFile(path, "新年快乐");
        break;
    case Entry::Folder:
        // Makes a folder that is itself named "1.card", so the name exists but is no file.
        QVERIFY(QDir(root).mkpath(contentPath));
        break;
    case Entry::DanglingLink:
        // Nothing ever creates "nowhere", so the link itself exists while its target does not.
        QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), path));
        break;
    }
}

// Has no metatype declaration, so the data rows carry these values as int and the test casts them
// back.
enum class Folder
{
    Writable,
    ReadOnly,
    Missing,
    File,
};

// Makes `folder` as `kind` says under `root` and returns its path.
QString makeFolder(const QString &root, const QString &name, Folder kind)
{
    const QString path = root + QLatin1Char('/') + name;
    switch (kind) {
    case Folder::Writable:
        QDir(root).mkpath(name);
        break;
    case Folder::ReadOnly:
        QDir(root).mkpath(name);
        // The owner may list and enter the folder but not write in it. Root is not held back by
        // these bits, which the test using this folder has to check for.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        break;
    case Folder::Missing:
        break;
    case Folder::File:
        writeTestFile(path, "not a folder");
        break;
    }
    // The path comes back for Missing too, so a candidate list can name a folder that is not
    // there.
    return path;
}

// Renders at one size and in one pixel format, so that comparing two results compares what the
// icons look like and not how they are stored.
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
    // Leaves the temporary folder before the next lines delete it.
    QDir::setCurrent(previousDir);
    workDir.reset();
    sampleDir.reset();
}

void tst_DefaultPaths::fieldStartsWithTheFileThatExists_data()
{
    QTest::addColumn<Entry>("inWorkDir");
    QTest::addColumn<Entry>("inSamples");
    QTest::addColumn<bool>("expectInstalled");

    QTest::newRow("both have it") << Entry::File << Entry::File << false;
    QTest::newRow("only the working directory") << Entry::File << Entry::Missing << false;
    QTest::newRow("only the samples") << Entry::Missing << Entry::File << true;
    // With no file in either place the relative path is still expected, not the one among the
    // samples.
    QTest::newRow("neither") << Entry::Missing << Entry::Missing << false;
    QTest::newRow("a folder of that name here") << Entry::Folder << Entry::File << true;
    QTest::newRow("a dangling link here") << Entry::DanglingLink << Entry::File << true;
    // A folder does not count as a file among the samples either, so the answer falls back to the
    // relative path.
    QTest::newRow("a folder among the samples") << Entry::Missing << Entry::Folder << false;
}

void tst_DefaultPaths::fieldStartsWithTheFileThatExists()
{
    QFETCH(Entry, inWorkDir);
    QFETCH(Entry, inSamples);
    QFETCH(bool, expectInstalled);
    make(workDir->path(), inWorkDir);
    make(sampleDir->path(), inSamples);

    const QString path = defaultInputPath(contentPath, sampleDir->path());
    // Installed samples are expected as a full path, the other cases as contentPath unchanged.
    QCOMPARE(path, expectInstalled ? sampleDir->filePath(contentPath) : contentPath);
    if (expectInstalled)
        QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
}

void tst_DefaultPaths::dialogsOpenInTheFirstWritableFolder_data()
{
    // The working directory, the Pictures folder and home, in that order.
    QTest::addColumn<QVector<int>>("folders");
    // Index into folders of the candidate that must be returned.
    QTest::addColumn<int>("chosen");
    const int writable = int(Folder::Writable);
    const int readOnly = int(Folder::ReadOnly);
    const int missing = int(Folder::Missing);
    const int file = int(Folder::File);

    QTest::newRow("working directory writable") << QVector<int>{writable, writable, writable} << 0;
    QTest::newRow("started in a read-only folder")
        << QVector<int>{readOnly, writable, writable} << 1;
    QTest::newRow("read-only, no Pictures folder")
        << QVector<int>{readOnly, missing, writable} << 2;
    QTest::newRow("working directory gone") << QVector<int>{missing, writable, writable} << 1;
    QTest::newRow("Pictures is a file") << QVector<int>{readOnly, file, writable} << 2;
    // With no writable candidate the last one is expected, here index 2, although it is read-only.
    QTest::newRow("nothing writable") << QVector<int>{readOnly, missing, readOnly} << 2;
}

void tst_DefaultPaths::dialogsOpenInTheFirstWritableFolder()
{
    QFETCH(QVector<int>, folders);
    QFETCH(int, chosen);
    // The list's size before each append names the next folder, giving "0", "1" and "2", so the
    // paths stay distinct and in the order of the row.
    QStringList candidates;
    for (const int kind : folders)
        candidates << makeFolder(workDir->path(), QString::number(candidates.size()), Folder(kind));
    // If the folder made read-only still reports as writable, the permission bits mean nothing to
    // this user and the expected index would be wrong. Rows without such a folder run in any case.
    if (folders.contains(int(Folder::ReadOnly)) &&
        QFileInfo(candidates.at(folders.indexOf(int(Folder::ReadOnly)))).isWritable())
        QSKIP("Running as root, who may write in any folder.");

    QCOMPARE(firstWritableFolder(candidates), candidates.at(chosen));
}

void tst_DefaultPaths::iconIsTheProgramsOwn_data()
{
    QTest::addColumn<bool>("themeHasIt");
    QTest::newRow("theme has the icon") << true;
    QTest::newRow("theme lacks it") << false;
}

// The window shows the icon compiled into the program: neither a working directory's
// "icon/icon.png" nor the theme's copy, which Qt would load through every image plugin.
void tst_DefaultPaths::iconIsTheProgramsOwn()
{
    QFETCH(bool, themeHasIt);
    // Relative to the working directory, which init has set to workDir. The blue picture put there
    // is a decoy that must not be shown.
    QVERIFY(QDir().mkpath(QStringLiteral("icon")));
    writeTestPicture(QStringLiteral("icon/icon.png"), filledPicture(64, 64, qRgb(0, 0, 255)),
                     "PNG");
    QTemporaryDir themes;
    const QString theme = themes.filePath(QStringLiteral("hicolor"));
    QVERIFY(QDir(theme).mkpath(QStringLiteral(".")));
    // Declares a fixed 64-pixel folder, matching the size iconImage asks for, so the theme's green
    // picture would be found if the theme were consulted.
    writeTestFile(theme + QStringLiteral("/index.theme"),
                  "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n"
                  "[64x64/apps]\nSize=64\nType=Fixed\n");
    if (themeHasIt) {
        QVERIFY(QDir(theme).mkpath(QStringLiteral("64x64/apps")));
        writeTestPicture(theme + QStringLiteral("/64x64/apps/") + applicationId() +
                             QStringLiteral(".png"),
                         filledPicture(64, 64, qRgb(0, 255, 0)), "PNG");
    }
    // Replaces the search path, so themes installed on the machine cannot affect the result. This
    // has to come before applicationIcon is called.
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));

    const QImage shown = iconImage(applicationIcon());
    const QPixmap sample(sampleFile(QStringLiteral("icon/icon.png")));
    // Without this, a sample that failed to load could match an icon that is empty too.
    QVERIFY(!sample.isNull());
    // The same picture is expected in both rows, whether or not the theme has an icon.
    QCOMPARE(shown, iconImage(QIcon(sample)));
}

// Icons and pixmaps need a GUI application object, which the guiless variant of this macro would
// not create.
QTEST_MAIN(tst_DefaultPaths)
#include "tst_defaultpaths.moc"
