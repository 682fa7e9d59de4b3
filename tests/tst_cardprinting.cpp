// SPDX-License-Identifier: MIT
#include "tests/pdffiles.h"
#include "tests/pixelscans.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"
#include "tests/windowfields.h"
#include "window/cardprinting.h"
#include "window/newyearcardgui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// A card in four coloured quarters, none of them white, so that the printed card stands out from
// the paper and shows any turn or mirroring.
QImage quarteredCard(int width, int height)
{
    QImage card(width, height, QImage::Format_RGB888);
    QPainter painter(&card);
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    painter.fillRect(0, 0, halfWidth, halfHeight, QColor(200, 30, 30));
    painter.fillRect(halfWidth, 0, width - halfWidth, halfHeight, QColor(30, 150, 30));
    painter.fillRect(0, halfHeight, halfWidth, height - halfHeight, QColor(30, 30, 200));
    painter.fillRect(halfWidth, halfHeight, width - halfWidth, height - halfHeight,
                     QColor(40, 40, 40));
    return card;
}

QString shownMessage(QWidget *window)
{
    auto *strip = childNamed<QLabel>(window, "message_strip");
    return strip->isVisibleTo(window) ? strip->text() : QString();
}

// How a printer may lay a page on its paper.
enum class Paper
{
    AsThePage,  // the page is the paper, in the card's orientation
    MayBeTurned // a printer whose paper stands upright turns a landscape page on it
};

// The page's raster turned back upright: of a quarter turn either way, the one that shows `card`.
QImage upright(const QImage &raster, const QImage &card)
{
    const QImage left = raster.transformed(QTransform().rotate(-90));
    const QImage right = raster.transformed(QTransform().rotate(90));
    const auto printed = [](const QImage &turned) {
        return turned.copy(otherColorBounds(turned, qRgb(255, 255, 255)));
    };
    return meanDifference(printed(left), card) < meanDifference(printed(right), card) ? left
                                                                                      : right;
}

// Checks that `pdf` holds one page, in the card's orientation, on which `card` is printed whole,
// centred, as large as the printable area allows and unturned.
void expectPrintedCard(const QString &pdf, const QImage &card, Paper paper = Paper::AsThePage)
{
    QCOMPARE(pdfPageCount(pdf), 1);
    QVERIFY2(pdfChecksOut(pdf), qPrintable(pdf));
    const QSizeF page = pdfPageSize(pdf, 1);
    const bool turned = (page.width() > page.height()) != (card.width() > card.height());
    QVERIFY(!turned || paper == Paper::MayBeTurned);
    const int dotsPerInch = 50;
    QImage raster = pdfPageRaster(pdf, 1, dotsPerInch);
    QVERIFY(!raster.isNull());
    if (turned)
        raster = upright(raster, card);
    const QRect printed = otherColorBounds(raster, qRgb(255, 255, 255));
    QVERIFY(!printed.isNull());
    // Proportions kept, to a pixel of the raster.
    const double scale = double(printed.width()) / card.width();
    QVERIFY2(std::abs(card.height() * scale - printed.height()) <= 2,
             qPrintable(QStringLiteral("%1x%2").arg(printed.width()).arg(printed.height())));
    // Centred on the page, the margins of each side alike.
    QVERIFY(std::abs(printed.left() - (raster.width() - 1 - printed.right())) <= 2);
    QVERIFY(std::abs(printed.top() - (raster.height() - 1 - printed.bottom())) <= 2);
    // Filling the printable area in one direction: its margins are at most an inch.
    QVERIFY(std::min(printed.left(), printed.top()) <= dotsPerInch);
    QVERIFY2(meanDifference(raster.copy(printed), card) < 8,
             qPrintable(QString::number(meanDifference(raster.copy(printed), card))));
}

} // namespace

class tst_CardPrinting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cardIsPrintedWholeOnOnePage_data();
    void cardIsPrintedWholeOnOnePage();
    void windowPrintsItsFullSizeCard();
    void printingWithoutACardSaysSoAndOpensNoDialog();
    void previewMenuOpensThePrintDialogAndCancelPrintsNothing();
    void failedPrintSaysWhy();
    void printsToTheCupsQueue();

private:
    std::unique_ptr<newyearCardGUI> windowWithCard(const QImage &background);
    void whenDialogOpens(std::function<void(QDialog *)> handle);

    std::unique_ptr<CurrentTestFolder> dir;
    QList<QDialog *> seenDialogs; // only while they are open
};

void tst_CardPrinting::init()
{
    dir = std::make_unique<CurrentTestFolder>();
    QVERIFY(dir->isValid());
    // Started where the default files are not, the window has no card.
    QVERIFY(dir->enter());
    seenDialogs.clear();
}

void tst_CardPrinting::cleanup()
{
    qDeleteAll(findChildren<QTimer *>());
    dir.reset();
}

std::unique_ptr<newyearCardGUI> tst_CardPrinting::windowWithCard(const QImage &background)
{
    auto window = std::make_unique<newyearCardGUI>();
    setSampleInputs(window.get(),
                    writeTestPicture(dir->filePath(QStringLiteral("bg.png")), background, "PNG"));
    window->generate();
    return window;
}

void tst_CardPrinting::whenDialogOpens(std::function<void(QDialog *)> handle)
{
    ::whenDialogOpens(this, [this, handle](QDialog *dialog) {
        seenDialogs << dialog;
        handle(dialog);
    });
}

void tst_CardPrinting::cardIsPrintedWholeOnOnePage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide card, landscape") << QSize(1200, 600);
    QTest::newRow("tall card, portrait") << QSize(500, 900);
    QTest::newRow("square card") << QSize(700, 700);
}

void tst_CardPrinting::cardIsPrintedWholeOnOnePage()
{
    SKIP_WITHOUT(FaultInjector::PdfTools);
    QFETCH(QSize, size);
    const QImage card = quarteredCard(size.width(), size.height());
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = dir->filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(pdf);
    QString error;
    QVERIFY2(printCard(card, printer, error), qPrintable(error));
    expectPrintedCard(pdf, card);
}

void tst_CardPrinting::windowPrintsItsFullSizeCard()
{
    SKIP_WITHOUT(FaultInjector::PdfTools);
    const auto window = windowWithCard(quarteredCard(1600, 1000));
    const QImage card = window->cardImage();
    QCOMPARE(card.size(), QSize(1600, 1000));
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = dir->filePath(QStringLiteral("window.pdf"));
    printer.setOutputFileName(pdf);
    window->printTo(printer);
    QCOMPARE(shownMessage(window.get()), "贺卡已打印到 " + QDir::toNativeSeparators(pdf));
    expectPrintedCard(pdf, card);
    // Printed at the printer's resolution, not the preview's: the text's strokes stay sharp.
    const QImage raster = pdfPageRaster(pdf, 1, 300);
    QVERIFY(otherColorBounds(raster, qRgb(255, 255, 255)).width() > 1600);
}

void tst_CardPrinting::printingWithoutACardSaysSoAndOpensNoDialog()
{
    newyearCardGUI window;
    QVERIFY(window.cardImage().isNull());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    whenDialogOpens([](QDialog *dialog) { dialog->reject(); });
    QTest::keyClick(childNamed<QWidget>(&window, "content_edit"), Qt::Key_P, Qt::ControlModifier);
    QTest::qWait(50);
    QCOMPARE(seenDialogs.size(), 0);
    QVERIFY2(shownMessage(&window).startsWith("没有可打印的贺卡"),
             qPrintable(shownMessage(&window)));
}

void tst_CardPrinting::previewMenuOpensThePrintDialogAndCancelPrintsNothing()
{
    SKIP_WITHOUT(FaultInjector::QtPrintDialog);
    const auto window = windowWithCard(quarteredCard(800, 400));
    auto *preview = childNamed<QLabel>(window.get(), "show_label");
    QCOMPARE(preview->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction *> actions = preview->actions();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first()->text(), QStringLiteral("打印贺卡…"));
    QCOMPARE(actions.first()->shortcut(), QKeySequence(QKeySequence::Print));

    const QString pdf = dir->filePath(QStringLiteral("cancelled.pdf"));
    QPageLayout::Orientation offered = QPageLayout::Portrait;
    QWidget *owner = nullptr;
    bool isPrintDialog = false;
    whenDialogOpens([&](QDialog *dialog) {
        owner = dialog->parentWidget();
        auto *printDialog = qobject_cast<QPrintDialog *>(dialog);
        isPrintDialog = printDialog != nullptr;
        if (!printDialog)
            return dialog->reject();
        offered = printDialog->printer()->pageLayout().orientation();
        printDialog->printer()->setOutputFileName(pdf);
        dialog->reject();
    });
    actions.first()->trigger();
    QTest::qWait(50);
    QCOMPARE(seenDialogs.size(), 1);
    QVERIFY(isPrintDialog);
    QCOMPARE(owner, window.get());
    QCOMPARE(offered, QPageLayout::Landscape);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(shownMessage(window.get()), QString());
}

void tst_CardPrinting::failedPrintSaysWhy()
{
    const auto window = windowWithCard(quarteredCard(800, 400));
    const QImage card = window->cardImage();
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = dir->filePath(QStringLiteral("missing/card.pdf"));
    printer.setOutputFileName(pdf);
    window->printTo(printer);
    QCOMPARE(shownMessage(window.get()),
             "无法打印贺卡：无法写入文件 " + QDir::toNativeSeparators(pdf) + "。");
    QCOMPARE(window->cardImage(), card);
}

// The test script starts a CUPS server with a cups-pdf queue and names it and the folder where
// the queue puts what it prints.
void tst_CardPrinting::printsToTheCupsQueue()
{
    SKIP_WITHOUT(FaultInjector::PdfTools);
    const QString queue = qEnvironmentVariable("NEWYEAR_TEST_PRINTER");
    const QString printedFolder = qEnvironmentVariable("NEWYEAR_TEST_PRINTER_OUTPUT");
    if (queue.isEmpty() || printedFolder.isEmpty())
        QSKIP("no test printer: scripts/print-check.sh starts one");
    const auto window = windowWithCard(quarteredCard(1200, 800));
    const QImage card = window->cardImage();
    QVERIFY(!card.isNull());
    const QStringList before = QDir(printedFolder).entryList({"*.pdf"}, QDir::Files);

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    QCOMPARE(printer.printerName(), queue);
    QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
    window->printTo(printer);
    QCOMPARE(shownMessage(window.get()), "贺卡已发送到打印机“" + queue + "”");

    // cups-pdf writes the job's PDF once the job has run through its filters.
    QString printed;
    QElapsedTimer waited;
    waited.start();
    while (printed.isEmpty() && waited.elapsed() < 60000) {
        QTest::qWait(200);
        for (const QString &name : QDir(printedFolder).entryList({"*.pdf"}, QDir::Files))
            if (!before.contains(name))
                printed = QDir(printedFolder).filePath(name);
    }
    QVERIFY2(!printed.isEmpty(), "the queue wrote no PDF");
    // Written whole before it is looked at: its size stays put.
    qint64 size = -1;
    while (size != QFileInfo(printed).size()) {
        size = QFileInfo(printed).size();
        QTest::qWait(300);
    }
    expectPrintedCard(printed, card, Paper::MayBeTurned);
}

QTEST_MAIN(tst_CardPrinting)
#include "tst_cardprinting.moc"
