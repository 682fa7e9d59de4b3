#include "cardcomposer.h"
#include "newyearcardgui.h"
#include "previewscale.h"
#include "previewstream.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <memory>

// The window hands its preview label a card already scaled to the label's size where it can:
// the label must paint exactly what it paints for the full card through the full preview stream,
// and every widget must sit where it sits then.
class tst_PreviewPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void scaledPreviewIsTheLabelsScaling_data();
    void scaledPreviewIsTheLabelsScaling();
    void screenShowsWhatTheFullCardShows_data();
    void screenShowsWhatTheFullCardShows();
    void previewFollowsTheLabelsSize();
    void cardComposedAtStartIsShownAsTheFullCard();

private:
    QString picture(const QString &name, int width, int height, QImage::Format format,
                    const char *fileFormat);
    std::unique_ptr<newyearCardGUI> composedWindow(const QString &background);
    std::unique_ptr<newyearCardGUI> fullCardWindow(const QString &background);

    QTemporaryDir dir;
    QString content;
    QString font;
};

namespace {

QLabel *previewLabel(QWidget *window)
{
    return window->findChild<QLabel *>(QStringLiteral("show_label"));
}

void setPaths(QWidget *window, const QString &content, const QString &background,
              const QString &font)
{
    window->findChild<QLineEdit *>(QStringLiteral("content_edit"))->setText(content);
    window->findChild<QLineEdit *>(QStringLiteral("bg_edit"))->setText(background);
    window->findChild<QLineEdit *>(QStringLiteral("font_edit"))->setText(font);
}

// Where every widget of the window sits.
QStringList geometries(QWidget *window)
{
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
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Paints the preview and lets the layout answer whatever that changed.
void settle(QWidget *window)
{
    painted(previewLabel(window));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

void tst_PreviewPath::initTestCase()
{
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
    auto window = std::make_unique<newyearCardGUI>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    setPaths(window.get(), content, background, font);
    window->generate();
    return window;
}

// A window whose label shows the full card, decoded from the full preview stream.
std::unique_ptr<newyearCardGUI> tst_PreviewPath::fullCardWindow(const QString &background)
{
    auto window = std::make_unique<newyearCardGUI>();
    setPaths(window.get(), content, background, font);
    const std::optional<QImage> card = composeCard(content, background, font, "red", 35);
    if (card) {
        QImage preview;
        preview.loadFromData(encodePreviewStream(*card), "BMP");
        previewLabel(window.get())->setPixmap(QPixmap::fromImage(preview));
    }
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void tst_PreviewPath::scaledPreviewIsTheLabelsScaling_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QSize>("size");
    QTest::newRow("32-bit picture, shrunk") << "rgb.png" << QSize(578, 300);
    QTest::newRow("picture with alpha, shrunk") << "alpha.png" << QSize(401, 233);
    QTest::newRow("greyscale picture, shrunk") << "grey.png" << QSize(578, 300);
    QTest::newRow("32-bit picture, enlarged") << "rgb.png" << QSize(2000, 1001);
}

void tst_PreviewPath::scaledPreviewIsTheLabelsScaling()
{
    QFETCH(QString, background);
    QFETCH(QSize, size);
    picture("rgb.png", 1283, 741, QImage::Format_RGB32, "PNG");
    picture("alpha.png", 1283, 741, QImage::Format_ARGB32, "PNG");
    picture("grey.png", 1283, 741, QImage::Format_Grayscale8, "PNG");
    const QString path = dir.filePath(background);

    FontCache fonts;
    const CardResult<CardAndPreview> both =
        composeCardAndPreview(content, path, font, "blue", 35, size, fonts);
    const std::optional<QImage> card = composeCard(content, path, font, "blue", 35);
    QVERIFY(both && card);
    QCOMPARE(both->card, *card);
    QCOMPARE(both->card.format(), QImage::Format_RGB888);

    // What the label does to a pixmap of the full stream, spelled out.
    QImage decoded;
    QVERIFY(decoded.loadFromData(encodePreviewStream(*card), "BMP"));
    const QImage expected = QPixmap::fromImage(decoded).toImage().scaled(
        size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(both->preview, expected);
    QCOMPARE(scaledPreview(*card, size), expected);
}

void tst_PreviewPath::screenShowsWhatTheFullCardShows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("fileFormat");
    QTest::newRow("photo") << 1920 << 1080 << int(QImage::Format_RGB32) << QByteArray("JPG");
    QTest::newRow("picture with alpha")
        << 1600 << 900 << int(QImage::Format_ARGB32) << QByteArray("PNG");
    QTest::newRow("greyscale") << 900 << 700 << int(QImage::Format_Grayscale8) << QByteArray("PNG");
    QTest::newRow("palette") << 800 << 400 << int(QImage::Format_Indexed8) << QByteArray("PNG");
    QTest::newRow("the label's maximum size")
        << 600 << 300 << int(QImage::Format_RGB32) << QByteArray("PNG");
    QTest::newRow("one pixel narrower")
        << 599 << 800 << int(QImage::Format_RGB32) << QByteArray("PNG");
    QTest::newRow("one pixel lower")
        << 2000 << 299 << int(QImage::Format_RGB32) << QByteArray("PNG");
    QTest::newRow("smaller than the label")
        << 120 << 60 << int(QImage::Format_RGB32) << QByteArray("PNG");
    QTest::newRow("tall and narrow")
        << 310 << 2000 << int(QImage::Format_RGB32) << QByteArray("BMP");
}

void tst_PreviewPath::screenShowsWhatTheFullCardShows()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, format);
    QFETCH(QByteArray, fileFormat);
    const QString background = picture("background." + QString::fromLatin1(fileFormat).toLower(),
                                       width, height, QImage::Format(format), fileFormat);

    const auto reference = fullCardWindow(background);
    const auto window = composedWindow(background);
    QVERIFY(reference && window);
    settle(reference.get());
    settle(window.get());

    QCOMPARE(window->cardImage().size(), QSize(width, height));
    QCOMPARE(geometries(window.get()), geometries(reference.get()));
    QCOMPARE(painted(previewLabel(window.get())), painted(previewLabel(reference.get())));
}

void tst_PreviewPath::previewFollowsTheLabelsSize()
{
    const QString background = picture("photo.jpg", 1920, 1080, QImage::Format_RGB32, "JPG");
    const auto reference = fullCardWindow(background);
    const auto window = composedWindow(background);
    QVERIFY(reference && window);
    for (QWidget *shownWindow :
         {static_cast<QWidget *>(window.get()), static_cast<QWidget *>(reference.get())})
        previewLabel(shownWindow)->setMaximumSize(410, 170);
    QTRY_COMPARE(previewLabel(window.get())->size(), QSize(410, 170));
    QTRY_COMPARE(previewLabel(reference.get())->size(), QSize(410, 170));
    settle(reference.get());
    settle(window.get());

    QCOMPARE(geometries(window.get()), geometries(reference.get()));
    QCOMPARE(painted(previewLabel(window.get())), painted(previewLabel(reference.get())));
}

void tst_PreviewPath::cardComposedAtStartIsShownAsTheFullCard()
{
    // The window composes its first card before it is shown, so before its label is laid out.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto reference =
        fullCardWindow(picture("start.png", 1500, 900, QImage::Format_RGB32, "PNG"));
    for (const char *folder : {"contents", "bgimages", "fonts"})
        QVERIFY(QDir(dir.path()).mkpath(folder));
    QVERIFY(QFile::copy(content, "contents/1.card"));
    QVERIFY(QFile::copy(dir.filePath("start.png"), "bgimages/1.png"));
    QVERIFY(QFile::link(font, "fonts/font.TTF"));
    auto window = std::make_unique<newyearCardGUI>();
    QDir::setCurrent(previous);
    QVERIFY(reference);
    QVERIFY(!window->cardImage().isNull());
    setPaths(window.get(), content, dir.filePath("start.png"), font);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle(reference.get());
    settle(window.get());

    QCOMPARE(geometries(window.get()), geometries(reference.get()));
    QCOMPARE(painted(previewLabel(window.get())), painted(previewLabel(reference.get())));
}

QTEST_MAIN(tst_PreviewPath)
#include "tst_previewpath.moc"
