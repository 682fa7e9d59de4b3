// SPDX-License-Identifier: MIT
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/output/cardwriter.h"
#include "tests/enumnames.h"
#include "tests/sanitizer.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"
#include "tests/windowfields.h"
#include "window/newyearcardgui.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#ifdef TESTS_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

// The window composing card after card, good inputs and bad ones in turn, as a user trying files
// for an evening: memory stays flat and the last card saves as composed.
class tst_WindowSoak : public QObject
{
    Q_OBJECT

private slots:
    void manyGenerationsKeepMemoryFlatAndTheLastCardSaves();
};

namespace {

constexpr int generations = 500;
constexpr int settledAfter = 50;
constexpr qint64 allowedGrowth = 4 * 1024 * 1024;

#ifdef TESTS_UNDER_ASAN
// AddressSanitizer keeps freed memory in quarantine, so resident memory grows for hundreds of
// megabytes before it levels; the heap bytes still in use are what must not grow.
qint64 memoryInUse()
{
    return qint64(__sanitizer_get_current_allocated_bytes());
}
#else
qint64 memoryInUse()
{
    return heldMemory();
}
#endif

struct Inputs
{
    QString content;
    QString background;
    QString font;
};

} // namespace

void tst_WindowSoak::manyGenerationsKeepMemoryFlatAndTheLastCardSaves()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Inputs good{
        writeTestFile(dir.filePath("good.card"), "新年快乐\n身体健康\n万事如意\n此致"),
        writeTestPicture(dir.filePath("good.png"), filledPicture(600, 300, qRgb(250, 235, 200)),
                         "PNG"),
        sampleFile("fonts/font.TTF")};
    // Where there are no FIFOs, a missing file stands in for one.
    const QString fifo = dir.filePath("fifo");
    if (missingFaultInjector(FaultInjector::Fifo).isEmpty())
        QVERIFY(makeFifo(fifo));
    const QString garbage = writeTestFile(dir.filePath("garbage.png"), QByteArray(4096, '\x5a'));
    const QString emptyFont = writeTestFile(dir.filePath("empty.ttf"), {});
    const QByteArray png = fileBytes(good.background);
    const QString truncated =
        writeTestFile(dir.filePath("truncated.png"), png.left(png.size() / 2));
    const std::vector<Inputs> failing{
        {dir.filePath("missing.card"), good.background, good.font},
        {good.content, garbage, good.font},
        {good.content, good.background, emptyFont},
        {fifo, good.background, good.font},
        {good.content, truncated, good.font},
        {good.content, fifo, good.font},
    };

    newyearCardGUI window;
    auto *contentEdit = childNamed<QLineEdit>(&window, "content_edit");
    auto *bgEdit = childNamed<QLineEdit>(&window, "bg_edit");
    auto *fontEdit = childNamed<QLineEdit>(&window, "font_edit");

    qint64 settled = 0;
    for (int i = 0; i < generations; ++i) {
        // Odd rounds are good, so the last one leaves a card.
        const bool isGood = i % 2 == 1;
        const Inputs &inputs = isGood ? good : failing[std::size_t(i / 2) % failing.size()];
        contentEdit->setText(inputs.content);
        bgEdit->setText(inputs.background);
        fontEdit->setText(inputs.font);
        window.generate();
        QVERIFY2(window.cardImage().isNull() != isGood,
                 qPrintable(QStringLiteral("round %1 gave the wrong outcome").arg(i)));
        if (i + 1 == settledAfter)
            settled = memoryInUse();
    }
    const qint64 growth = memoryInUse() - settled;
    QVERIFY2(growth < allowedGrowth,
             qPrintable(QStringLiteral("memory grew by %1 KiB over %2 generations")
                            .arg(growth / 1024)
                            .arg(generations - settledAfter)));

    const QString saved = dir.filePath("card.png");
    QCOMPARE(writeCard(window.cardImage(), saved).outcome, CardWriteResult::Outcome::Written);
    const std::optional<QImage> fresh = composeCard(good.content, good.background, good.font,
                                                    QStringLiteral("red"), cardTextPixelSize);
    QVERIFY(fresh);
    QCOMPARE(QImage(saved).convertToFormat(QImage::Format_RGB888), *fresh);
}

QTEST_MAIN(tst_WindowSoak)
#include "tst_windowsoak.moc"
