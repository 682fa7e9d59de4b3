// SPDX-License-Identifier: MIT
#include "tests/testfiles.h"
#include "window/saveproposal.h"
#include "window/windowdisplay.h"
#include "window/windowicon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the window takes from where it starts: its icon from the working directory's
// "icon/icon.png", the proposal of the save dialog, and whether there is a display to open on.
class tst_WindowStart : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row, not just once per function, so no
    // row sees files or permissions left by another.
    void init();
    void cleanup();
    void iconIsReadFromTheFile_data();
    void iconIsReadFromTheFile();
    void saveProposesTheFirstWritableFolder_data();
    void saveProposesTheFirstWritableFolder();
    void saveProposesCardJpgHereWhenWritable();
    void platformsAreThoseQtWouldTry_data();
    void platformsAreThoseQtWouldTry();
    void displayIsFoundForThePlatform_data();
    void displayIsFoundForThePlatform();

private:
    // Held by pointer so that cleanup() can end the folder's life between rows. Relative paths in
    // the tests, such as "icon/icon.png", resolve inside it.
    std::unique_ptr<CurrentTestFolder> workDir;
};

namespace {

// Rows carry these values as int in a QVector<int>, and the test casts them back, so a new kind
// needs a case in makeFolder().
enum class Folder
{
    Writable,
    ReadOnly,
    Missing,
    File,
};

// Makes `name` under `root` as `kind` says and returns its path.
QString makeFolder(const QString &root, const QString &name, Folder kind)
{
    const QString path = root + QLatin1Char('/') + name;
    switch (kind) {
    case Folder::Writable:
        QDir(root).mkpath(name);
        break;
    case Folder::ReadOnly:
        QDir(root).mkpath(name);
        // Permissions are taken away only once the folder exists. Reading and entering stay
        // allowed, so writing is the one thing that fails.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        break;
    // Nothing is made, but the path is still returned, so that the candidate list keeps its length
    // and order.
    case Folder::Missing:
        break;
    case Folder::File:
        writeTestFile(path, "not a folder");
        break;
    }
    return path;
}

QRgb iconCentre(const QIcon &icon)
{
    // QIcon may return a pixmap smaller than asked for. The test's icon is 48 x 48, so (32, 32)
    // lies inside even when it is not enlarged, and as it has a single colour the exact spot does
    // not matter.
    return icon.pixmap(64, 64).toImage().pixel(32, 32);
}

QProcessEnvironment environmentOf(const QStringList &variables)
{
    // Starts empty rather than from the system's environment, so a DISPLAY or session type set on
    // the machine running the tests cannot change a result.
    QProcessEnvironment environment;
    // Only the first "=" separates name from value. "QT_QPA_PLATFORM=wayland-egl;xcb:foo=1;" gives
    // the value "wayland-egl;xcb:foo=1;", and "DISPLAY=" gives a variable that is set but empty.
    for (const QString &variable : variables)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    return environment;
}

} // namespace

void tst_WindowStart::init()
{
    workDir = std::make_unique<CurrentTestFolder>();
    QVERIFY(workDir->isValid());
    QVERIFY(workDir->enter());
}

void tst_WindowStart::cleanup()
{
    // Ends this folder before the next init() makes another. Assigning over it there would create
    // the new one while the old one still existed.
    workDir.reset();
}

void tst_WindowStart::iconIsReadFromTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes"); // of icon/icon.png; null: no such file
    // Zero cannot be mistaken for a colour: qRgb() sets full alpha, so even black is 0xff000000.
    QTest::addColumn<QRgb>("centre");      // of the icon; 0: no icon
    const QImage blue = filledPicture(48, 48, qRgb(0, 0, 255));
    QTest::newRow("blue PNG") << encodedPicture(blue, "PNG") << qRgb(0, 0, 255);
    QTest::newRow("a BMP under the name") << encodedPicture(blue, "BMP") << qRgb(0, 0, 255);
    QTest::newRow("missing") << QByteArray() << QRgb(0);
    QTest::newRow("not a picture") << QByteArray("not a picture") << QRgb(0);
    // The signature and header chunk of a PNG take 8 + 25 = 33 bytes, so 60 bytes still declare a
    // size but do not hold the complete file.
    QTest::newRow("PNG cut short") << encodedPicture(blue, "PNG").left(60) << QRgb(0);
    // At four bytes a pixel, 60000 x 60000 would need 14.4 billion bytes, so the claimed size has
    // to be refused rather than allocated.
    QTest::newRow("PNG claiming 60000 x 60000") << pngDeclaring(60000, 60000) << QRgb(0);
}

void tst_WindowStart::iconIsReadFromTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRgb, centre);
    QVERIFY(QDir().mkpath("icon"));
    // Null and empty differ here: only a null array means that no file is written. The folder
    // "icon" exists in either case.
    if (!bytes.isNull())
        writeTestFile("icon/icon.png", bytes);
    const QIcon icon = windowIconFrom("icon/icon.png");
    QCOMPARE(icon.isNull(), centre == 0);
    if (centre != 0)
        QCOMPARE(iconCentre(icon), centre);
}

void tst_WindowStart::saveProposesTheFirstWritableFolder_data()
{
    // The working directory, the Pictures folder and home, in that order.
    QTest::addColumn<QVector<int>>("folders");
    // An index into `folders`, and so into the candidate paths built from it.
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
    // With nothing writable the last candidate is still proposed, index 2, although it is
    // read-only itself.
    QTest::newRow("nothing writable") << QVector<int>{readOnly, missing, readOnly} << 2;
}

void tst_WindowStart::saveProposesTheFirstWritableFolder()
{
    QFETCH(QVector<int>, folders);
    QFETCH(int, chosen);
    QStringList candidates;
    // Each folder is named after the list's size before it is added, which gives "0", "1" and "2"
    // in the order of the row.
    for (const int kind : folders)
        candidates << makeFolder(workDir->path(), QString::number(candidates.size()), Folder(kind));
    // Tries one read-only folder to see whether permissions bind this user at all. contains()
    // comes first because indexOf() gives -1 for a row without one, which at() must not receive.
    if (folders.contains(int(Folder::ReadOnly)) &&
        QFileInfo(candidates.at(folders.indexOf(int(Folder::ReadOnly)))).isWritable())
        QSKIP("Running as root, who may write in any folder.");

    QCOMPARE(firstWritableFolder(candidates), candidates.at(chosen));
}

// "./card.jpg" however the program was started, as long as it can be written; elsewhere only
// when the working directory cannot take it.
void tst_WindowStart::saveProposesCardJpgHereWhenWritable()
{
    QCOMPARE(proposedCardName(), QStringLiteral("./card.jpg"));
    QVERIFY(QDir().mkpath("sub"));
    QVERIFY(QDir::setCurrent("sub"));
    // The proposal is relative, so it stays the same text after the move to "sub" while naming a
    // file in the new folder.
    QCOMPARE(proposedCardName(), QStringLiteral("./card.jpg"));

    QFile::setPermissions(".", QFile::ReadOwner | QFile::ExeOwner);
    const bool rootWrites = QFileInfo(".").isWritable();
    // Asked while the folder is read-only and checked later. The permissions are put back before
    // anything can leave the function, as both QSKIP and a failed QCOMPARE return at once.
    const QString proposed = proposedCardName();
    QFile::setPermissions(".", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (rootWrites)
        QSKIP("Running as root, who may write in any folder.");
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Repeats the expected order after the working directory: Pictures if it is a writable folder,
    // otherwise home, whether or not that can be written.
    const QString folder = QFileInfo(pictures).isDir() && QFileInfo(pictures).isWritable()
                               ? pictures
                               : QDir::homePath();
    QCOMPARE(proposed, QDir(folder).filePath("card.jpg"));
}

void tst_WindowStart::platformsAreThoseQtWouldTry_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("platforms");
    QTest::newRow("default") << QStringList() << QStringList() << QStringList{"xcb"};
    QTest::newRow("X11 session") << QStringList() << QStringList{"XDG_SESSION_TYPE=x11"}
                                 << QStringList{"xcb"};
    // The order matters: Wayland is tried first and X11 is the fallback, on which a display row
    // further down relies.
    QTest::newRow("Wayland session") << QStringList() << QStringList{"XDG_SESSION_TYPE=wayland"}
                                     << QStringList{"wayland", "xcb"};
    QTest::newRow("variable") << QStringList()
                              << QStringList{"QT_QPA_PLATFORM=offscreen",
                                             "XDG_SESSION_TYPE=wayland"}
                              << QStringList{"offscreen"};
    // Splitting at ";" gives "wayland-egl", "xcb:foo=1" and an empty piece. The options after ":"
    // are cut off and the empty piece is dropped.
    QTest::newRow("list with options")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland-egl;xcb:foo=1;"}
        << QStringList{"wayland-egl", "xcb"};
    QTest::newRow("argument over variable")
        << QStringList{"-platform", "minimal"} << QStringList{"QT_QPA_PLATFORM=offscreen"}
        << QStringList{"minimal"};
    // The file name between the two options does not stop the search, so the later "vnc" replaces
    // "minimal".
    QTest::newRow("two dashes, the last one counts")
        << QStringList{"--platform", "minimal", "x.png", "-platform", "vnc"} << QStringList()
        << QStringList{"vnc"};
    // With no value after it the option is ignored, which leaves the default.
    QTest::newRow("option without a value")
        << QStringList{"-platform"} << QStringList() << QStringList{"xcb"};
}

void tst_WindowStart::platformsAreThoseQtWouldTry()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, platforms);
    QCOMPARE(windowPlatforms(QStringList{"newyear-card"} + arguments, environmentOf(environment)),
             platforms);
}

void tst_WindowStart::displayIsFoundForThePlatform_data()
{
    QTest::addColumn<QStringList>("arguments");   // after the program's name
    QTest::addColumn<QStringList>("environment"); // @ is the test's folder
    QTest::addColumn<bool>("found");
    QTest::newRow("nothing") << QStringList() << QStringList() << false;
    QTest::newRow("DISPLAY") << QStringList() << QStringList{"DISPLAY=:0"} << true;
    QTest::newRow("empty DISPLAY") << QStringList() << QStringList{"DISPLAY="} << false;
    QTest::newRow("-display") << QStringList{"-display", ":3"} << QStringList() << true;
    QTest::newRow("--display") << QStringList{"--display", ":3"} << QStringList() << true;
    // Without a Wayland session or platform setting only xcb would be tried, and WAYLAND_DISPLAY
    // does not help that.
    QTest::newRow("WAYLAND_DISPLAY for X11")
        << QStringList() << QStringList{"WAYLAND_DISPLAY=w"} << false;
    QTest::newRow("Wayland socket")
        << QStringList()
        << QStringList{"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=@", "WAYLAND_DISPLAY=w"} << true;
    // The test's folder holds just a file named "w", so with WAYLAND_DISPLAY unset the default
    // name is not found there.
    QTest::newRow("Wayland's default socket")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=@"} << false;
    QTest::newRow("Wayland socket missing")
        << QStringList()
        << QStringList{"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=@", "WAYLAND_DISPLAY=x"}
        << false;
    // An absolute path stands by itself, so this row needs no XDG_RUNTIME_DIR.
    QTest::newRow("Wayland socket by its path")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=@/w"} << true;
    // Nothing here leads to a Wayland socket, so the answer comes from the second platform, xcb,
    // and its DISPLAY.
    QTest::newRow("Wayland session falls back to X11")
        << QStringList() << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << true;
    QTest::newRow("offscreen") << QStringList{"-platform", "offscreen"} << QStringList() << true;
    QTest::newRow("a platform's own arguments")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=vnc:size=800x600"} << true;
}

void tst_WindowStart::displayIsFoundForThePlatform()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, found);
    // A stand-in for a compositor's socket: only its presence is looked at.
    writeTestFile(workDir->filePath("w"), {});
    // Each "@" becomes the absolute path of the test's folder, so "WAYLAND_DISPLAY=@/w" names the
    // file written above. The program's name goes first, as in a real argument list.
    QCOMPARE(hasDisplay(QStringList{"newyear-card"} + arguments,
                        environmentOf(environment.replaceInStrings("@", workDir->path()))),
             found);
}

// The icon test works with pixmaps, which need a GUI application object; this macro creates one
// before the tests run.
QTEST_MAIN(tst_WindowStart)
#include "tst_windowstart.moc"
