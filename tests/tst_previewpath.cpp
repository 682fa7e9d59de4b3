// SPDX-License-Identifier: MIT
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/output/previewscale.h"
#include "tests/pixelscans.h"
#include "tests/testfiles.h"
#include "tests/windowfields.h"
#include "window/newyearcardgui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>

// The window shows the card stretched to fill its preview label, whatever its proportions; the
// preview is made from the card before its conversion to RGB888 and must be what scaling the
// card itself gives, and no card may move a widget.
class tst_PreviewPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test doesn't run a slot ending in _data as a test. It calls it to fill the table for the
    // slot of the same name without the suffix, then runs that slot once per row.
    void previewMadeWhileComposingIsTheCardScaled_data();
    void previewMadeWhileComposingIsTheCardScaled();
    void previewFillsTheLabel_data();
    void previewFillsTheLabel();
    void previewFollowsTheLabelsSize();
    void cardComposedAtStartFitsTheLaidOutPreview();
    void previewIsMadeWhileEveryPoolThreadIsBusy();
    void previewAveragesWhatEachPixelCovers_data();
    void previewAveragesWhatEachPixelCovers();

private:
    QString picture(const QString &name, int width, int height, QImage::Format format,
                    const char *fileFormat);
    std::unique_ptr<newyearCardGUI> composedWindow(const QString &background);

    // Shared by all the tests and removed with the test object. A test that uses a fixed name such
    // as plain.png writes it again for each of its rows.
    QTemporaryDir dir;
    QString content;
    QString font;
};

namespace {

QLabel *previewLabel(QWidget *window)
{
    return childNamed<QLabel>(window, "show_label");
}

// Where every widget of the window sits.
QStringList geometries(QWidget *window)
{
    // The list holds one line per descendant at any depth, placed relative to its parent. A widget
    // that was added, removed, moved or resized therefore makes two lists differ.
    QStringList places;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        const QRect place = widget->geometry();
        places << QStringLiteral("%1 %2,%3 %4x%5")
                      .arg(widget->objectName())
                      .arg(place.x())
                      .arg(place.y())
                      .arg(place.width())
                      .arg(place.height());
    }
    return places;
}

QImage painted(QWidget *widget)
{
    // grab() runs the widget's paint code at once, with no wait for a paint event. RGB32 makes
    // every pixel opaque, so it compares equal to a qRgb() value.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Paints the preview and lets the layout answer whatever that changed.
void settle(QWidget *window)
{
    // Painting has to come first: a layout request it causes is only posted, and the two calls
    // below deliver it. In the reverse order the window could be measured before it had answered.
    painted(previewLabel(window));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

void tst_PreviewPath::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip every test function, so none of them runs
    // without a directory to write to.
    QVERIFY(dir.isValid());
    content =
        writeTestFile(dir.filePath("card.card"),
                      QStringLiteral("新年快乐\n万事如意，阖家幸福\n身体健康\n敬上").toUtf8());
    font = sampleFile("fonts/font.TTF");
}

QString tst_PreviewPath::picture(const QString &name, int width, int height, QImage::Format format,
                                 const char *fileFormat)
{
    return writeTestPicture(dir.filePath(name), texturedPicture(width, height, format), fileFormat);
}

// A shown window that composed the card from `background` and shows it the way it does.
std::unique_ptr<newyearCardGUI> tst_PreviewPath::composedWindow(const QString &background)
{
    // generate() runs only once the window is exposed, when the label already has its size on
    // screen. The result is null if the window never appears, and callers have to check for that.
    // QVERIFY can't be used here because it returns no value.
    auto window = std::make_unique<newyearCardGUI>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    setInputPaths(window.get(), content, background, font);
    window->generate();
    return window;
}

void tst_PreviewPath::previewMadeWhileComposingIsTheCardScaled_data()
{
    // The picture is 1283 by 741, so no row scales by a whole number: 1283 / 578 is about 2.22 and
    // 741 / 300 is 2.47. The proportions differ too, which makes each direction scale by its own
    // factor.
    QTest::addColumn<QString>("background");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("size");
    QTest::newRow("32-bit picture, shrunk") << "rgb.png" << QSize(578, 300) << QSize(578, 300);
    QTest::newRow("picture with alpha, shrunk")
        << "alpha.png" << QSize(401, 233) << QSize(401, 233);
    QTest::newRow("greyscale picture, shrunk") << "grey.png" << QSize(578, 300) << QSize(578, 300);
    QTest::newRow("32-bit picture, enlarged")
        << "rgb.png" << QSize(2000, 1001) << QSize(2000, 1001);
}

void tst_PreviewPath::previewMadeWhileComposingIsTheCardScaled()
{
    QFETCH(QString, background);
    QFETCH(QSize, area);
    QFETCH(QSize, size);
    picture("rgb.png", 1283, 741, QImage::Format_RGB32, "PNG");
    picture("alpha.png", 1283, 741, QImage::Format_ARGB32, "PNG");
    picture("grey.png", 1283, 741, QImage::Format_Grayscale8, "PNG");
    const QString path = dir.filePath(background);

    // Declared before the plan, so it is destroyed after the plan that was prepared with it.
    FontCache fonts;
    CardResult<CardPlan> plan =
        prepareCard({content, path, font, "blue", cardTextPixelSize, CardOutput::Preview}, fonts);
    // Stops the test before *plan is read without a value.
    QVERIFY(plan);
    // The plan is moved from here and must not be used again. The callback makes its preview from
    // the canvas it is handed, at the size the row asks for.
    const CardResult<CardAndPreview> both = composeCardAndPreview(
        std::move(*plan), [&area](const QImage &canvas) { return scaledPreview(canvas, area); });
    // A second, separate composition from the same inputs. Comparing with it shows that making a
    // preview on the way leaves the card's pixels as they are without one.
    const std::optional<QImage> card = composeCard(content, path, font, "blue", cardTextPixelSize);
    QVERIFY(both && card);
    QCOMPARE(both->card, *card);
    QCOMPARE(both->card.format(), QImage::Format_RGB888);
    QCOMPARE(both->preview.size(), size);
    // One side was scaled from the canvas during composing, the other from the finished RGB888
    // card. Exact equality leaves no room for rounding differences between the two formats.
    QCOMPARE(both->preview, scaledPreview(*card, area));
}

void tst_PreviewPath::previewFillsTheLabel_data()
{
    // The sizes cover shrinking, enlarging and both at once: 2000 by 299 shrinks across to 578 but
    // grows by one row to 300, while 310 by 2000 grows across and shrinks down.
    QTest::addColumn<QSize>("card");
    QTest::newRow("wide, 2:1") << QSize(1200, 600);
    QTest::newRow("portrait photo") << QSize(1080, 1440);
    QTest::newRow("very wide, 4:1") << QSize(4000, 1000);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("smaller than the preview") << QSize(120, 60);
    QTest::newRow("one pixel lower than the preview") << QSize(2000, 299);
    QTest::newRow("tall and narrow") << QSize(310, 2000);
}

void tst_PreviewPath::previewFillsTheLabel()
{
    QFETCH(QSize, card);
    // With a single colour and an empty text file, a border or an unfilled strip stands out
    // against the card.
    const QRgb color = qRgb(20, 120, 220);
    const QString background = writeTestPicture(
        dir.filePath("plain.png"), filledPicture(card.width(), card.height(), color), "PNG");
    const QString empty = writeTestFile(dir.filePath("empty.card"), {});
    auto window = std::make_unique<newyearCardGUI>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Taken before a card is composed from these inputs, as the places that the finished card must
    // leave unchanged.
    const QStringList emptyPlaces = geometries(window.get());
    setInputPaths(window.get(), empty, background, font);
    window->generate();
    // The card keeps the background's own size, 4000 by 1000 for instance. Only the preview is
    // stretched to the label.
    QCOMPARE(window->cardImage().size(), card);
    settle(window.get());

    QCOMPARE(geometries(window.get()), emptyPlaces);
    QLabel *label = previewLabel(window.get());
    QCOMPARE(label->size(), QSize(578, 300));
    // Stretched to the label's own size: the card's colour in every corner and nothing else.
    const QImage shown = painted(label);
    // The bounds alone would also fit a shape that merely touches all four edges, hence the corner
    // checks. The last column is 577 and the last row 299.
    QCOMPARE(colorBounds(shown, color), QRect(0, 0, 578, 300));
    for (const QPoint corner : {QPoint(0, 0), QPoint(577, 0), QPoint(0, 299), QPoint(577, 299)})
        QCOMPARE(shown.pixel(corner), color);
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    // A pixmap's size counts device pixels. At a ratio of 2, 1156 by 600 pixels fill the same 578
    // by 300 label.
    QCOMPARE(pixmap.size() / pixmap.devicePixelRatio(), QSize(578, 300));
}

void tst_PreviewPath::previewFollowsTheLabelsSize()
{
    const QString background = picture("photo.jpg", 1920, 1080, QImage::Format_RGB32, "JPG");
    const auto window = composedWindow(background);
    QVERIFY(window);
    QLabel *label = previewLabel(window.get());
    label->setMaximumSize(410, 170);
    // The new maximum takes effect when the layout next runs, so this keeps processing events
    // until the label has shrunk or the time is up.
    QTRY_COMPARE(label->size(), QSize(410, 170));
    settle(window.get());
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    QCOMPARE(shown.size() / shown.devicePixelRatio(), QSize(410, 170));
    // The expected preview is scaled from the window's own card, not from the file, so what JPEG
    // compression did to the picture doesn't matter.
    QCOMPARE(shown.toImage().convertToFormat(QImage::Format_RGB32),
             scaledPreview(window->cardImage(), QSize(410, 170)));
}

void tst_PreviewPath::cardComposedAtStartFitsTheLaidOutPreview()
{
    // The window composes its first card before it is shown, for the preview's laid-out size.
    const QString previous = QDir::currentPath();
    // The files below are laid out under the names the window looks for relative to the current
    // directory, so the directory has to change before the window is constructed.
    QVERIFY(QDir::setCurrent(dir.path()));
    for (const char *folder : {"contents", "bgimages", "fonts"})
        QVERIFY(QDir(dir.path()).mkpath(folder));
    picture("start.png", 1500, 900, QImage::Format_RGB32, "PNG");
    // QFile::copy() refuses to overwrite, so an existing target would fail the checks below. That
    // there is usually nothing to remove is fine.
    QFile::remove("contents/1.card");
    QFile::remove("bgimages/1.png");
    QVERIFY(QFile::copy(content, "contents/1.card"));
    QVERIFY(QFile::copy(dir.filePath("start.png"), "bgimages/1.png"));
    linkOrCopy(font, "fonts/font.TTF");
    auto window = std::make_unique<newyearCardGUI>();
    // The current directory belongs to the whole process. It goes back as soon as the constructor
    // has composed the card.
    QDir::setCurrent(previous);
    QVERIFY(!window->cardImage().isNull());
    // A cache key identifies a pixmap's contents: copies share it and a newly made pixmap gets
    // another. The same key after showing and painting proves that the first preview was kept, not
    // made again at the same size.
    const qint64 made = previewLabel(window.get())->pixmap(Qt::ReturnByValue).cacheKey();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle(window.get());

    const QPixmap shown = previewLabel(window.get())->pixmap(Qt::ReturnByValue);
    QCOMPARE(shown.size(), QSize(578, 300));
    QCOMPARE(shown.cacheKey(), made);
}

void tst_PreviewPath::previewIsMadeWhileEveryPoolThreadIsBusy()
{
    // Work handed to Qt's global pool while its one thread is held waits, as it does for ever
    // when a pool thread cannot start. The hold is let go after a while so that a preview made
    // through the pool ends as a failure rather than a hang.
    const QString background = picture("busy.jpg", 1920, 1080, QImage::Format_RGB32, "JPG");
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    // Starts with no permits, so the task below blocks in acquire() and occupies the only thread
    // until someone releases it.
    QSemaphore held;
    pool->start([&held] { held.acquire(); });
    std::promise<void> shown;
    std::atomic<bool> waitedOnThePool{false};
    // The watcher owns the future and sleeps until the window work is reported done. After ten
    // seconds it records the timeout and frees the pool thread itself.
    std::thread watch([&held, &waitedOnThePool, done = shown.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            waitedOnThePool = true;
            held.release();
        }
    });

    const auto window = composedWindow(background);
    if (window) {
        previewLabel(window.get())->setMaximumSize(410, 170);
        QTRY_COMPARE(previewLabel(window.get())->size(), QSize(410, 170));
        // Painted as the screen would, without the pool-bound conversion settle() makes.
        previewLabel(window.get())->grab();
        QCoreApplication::processEvents();
    }
    shown.set_value();
    watch.join();
    // The flag is final once the watcher has been joined, so the hold is released exactly once,
    // here or by the watcher. Without it, waitForDone() would never return.
    if (!waitedOnThePool)
        held.release();
    // The pool task refers to the local semaphore, so it must have finished before this function
    // returns.
    pool->waitForDone();
    pool->setMaxThreadCount(threads);

    // From here on a failed check can return early, because the thread is joined and the pool has
    // its old limit back.
    QVERIFY(window);
    QVERIFY(!waitedOnThePool);
    QCOMPARE(window->cardImage().size(), QSize(1920, 1080));
    const QPixmap preview = previewLabel(window.get())->pixmap(Qt::ReturnByValue);
    QCOMPARE(preview.size() / preview.devicePixelRatio(), QSize(410, 170));
}

void tst_PreviewPath::previewAveragesWhatEachPixelCovers_data()
{
    QTest::addColumn<QImage>("card");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QVector<QRgb>>("expected"); // the preview's pixels, row by row

    // The left preview pixel covers four card pixels, so its red is (10 + 30 + 50 + 70) / 4 = 40.
    // The right one covers only white and must stay pure white.
    QImage blocks(4, 2, QImage::Format_RGB888);
    blocks.fill(qRgb(255, 255, 255));
    blocks.setPixel(0, 0, qRgb(10, 20, 30));
    blocks.setPixel(1, 0, qRgb(30, 40, 50));
    blocks.setPixel(0, 1, qRgb(50, 60, 70));
    blocks.setPixel(1, 1, qRgb(70, 80, 90));
    QTest::newRow("halved both ways")
        << blocks << QSize(2, 1) << QVector<QRgb>{qRgb(40, 50, 60), qRgb(255, 255, 255)};
    QImage three(3, 1, QImage::Format_RGB32);
    // Left: (0 + 90 / 2) / 1.5 = 30. Right: (90 / 2 + 180) / 1.5 = 150.
    three.setPixel(0, 0, qRgb(0, 0, 0));
    three.setPixel(1, 0, qRgb(90, 90, 90));
    three.setPixel(2, 0, qRgb(180, 180, 180));
    // Each preview pixel covers one and a half card pixels: the middle one counts half in each.
    QTest::newRow("three shown as two")
        << three << QSize(2, 1) << QVector<QRgb>{qRgb(30, 30, 30), qRgb(150, 150, 150)};
    // Preview pixel centres fall at -0.25, 0.25, 0.75 and 1.25 in card pixels. The outer two take
    // the edge pixel unchanged, and the inner two mix, giving red 200 * 0.25 = 50 and 200 * 0.75 =
    // 150.
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 100, 200));
    two.setPixel(1, 0, qRgb(200, 100, 0));
    QTest::newRow("enlarged between the nearest two")
        << two << QSize(4, 1)
        << QVector<QRgb>{qRgb(0, 100, 200), qRgb(50, 100, 150), qRgb(150, 100, 50),
                         qRgb(200, 100, 0)};
    QTest::newRow("one pixel filling the area")
        << filledPicture(1, 1, qRgb(7, 77, 177)) << QSize(3, 2)
        << QVector<QRgb>(6, qRgb(7, 77, 177));
}

void tst_PreviewPath::previewAveragesWhatEachPixelCovers()
{
    QFETCH(QImage, card);
    QFETCH(QSize, area);
    QFETCH(QVector<QRgb>, expected);
    const QImage preview = scaledPreview(card, area);
    QCOMPARE(preview.size(), area);
    QCOMPARE(preview.format(), QImage::Format_RGB32);
    // Collected row by row, the order in which the expected values are listed.
    QVector<QRgb> pixels;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            pixels << preview.pixel(x, y);
    QCOMPARE(pixels, expected);
}

QTEST_MAIN(tst_PreviewPath)
#include "tst_previewpath.moc"
