// SPDX-License-Identifier: MIT
#include "cli/cardmanifest.h"
#include "cli/failuretext.h"
#include "cli/orderedpages.h"
#include "tests/pdffiles.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// A card whose width, in pixels, tells it apart: 20 + 10 × index.
CardPage pageOf(std::size_t index)
{
    // The widths run 20, 30, 40, 50, 60 for indexes 0 to 4, so a missing or misplaced card shows
    // in the page sizes alone.
    const QImage card = filledPicture(20 + 10 * int(index), 10, qRgb(200, 40, 40));
    return {encodedPicture(card, "JPEG"), card.size()};
}

CardSource threeCards(const QString &path)
{
    CardSource cards;
    cards.count = 3;
    // The path is captured by value, because the function is called after threeCards() has
    // returned. Rows count from 1 while indexes count from 0: index 1 is row 2, named N2.
    cards.at = [path](std::size_t index) {
        return BatchCard{int(index) + 1, {QStringLiteral("N%1").arg(index + 1)}, path, {}};
    };
    return cards;
}

} // namespace

class tst_OrderedPages : public QObject
{
    Q_OBJECT

private slots:
    void pagesFollowTheListWithFailedCardsLeftOut();
    void aCardFarAheadWaitsForThoseBefore();
    void manifestGivesEachWrittenCardItsPage();
    void leftOutPageIsNamed();
};

void tst_OrderedPages::pagesFollowTheListWithFailedCardsLeftOut()
{
    SKIP_WITHOUT(FaultInjector::PdfTools);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The PDF has to outlive the OrderedPages that writes into it; the inner block ends that
    // object before finish() is called.
    CardPdf pdf(out);
    {
        // At 72 dpi a page is as many points wide as the card is pixels.
        OrderedPages pages(pdf, 72, 8);
        // Cards arrive as 2, 0, 3, 1, 4. With room for 8 ahead, none of these calls has to wait,
        // which matters here because a single thread makes them all. Index 3 is handed in without
        // a page: its turn still has to be taken, or card 4 would stay held.
        for (const std::size_t index : {2, 0, 3, 1, 4})
            pages.put(index, index == 3 ? std::nullopt : std::optional(pageOf(index)));
        QCOMPARE(pages.error(), QString());
    }
    QString error;
    QVERIFY2(pdf.finish(error), qPrintable(error));
    QCOMPARE(pdf.pages(), 4);

    QTemporaryDir dir;
    const QString path = writeTestFile(dir.filePath("pages.pdf"), out.data());
    QCOMPARE(pdfPageCount(path), 4);
    QVERIFY(pdfChecksOut(path));
    // Cards 0, 1, 2 and 4 remain; the absent width of 50 is that of card 3.
    const int widths[] = {20, 30, 40, 60};
    for (int page = 1; page <= 4; ++page)
        QCOMPARE(pdfPageSize(path, page), QSizeF(widths[page - 1], 10));
}

// Only `ahead` cards past the next page are held; a thread with a card further on waits.
void tst_OrderedPages::aCardFarAheadWaitsForThoseBefore()
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    CardPdf pdf(out);
    OrderedPages pages(pdf, 72, 1);
    // Atomic, since one thread sets it while the other reads it.
    std::atomic<bool> handedIn{false};
    std::thread far([&] {
        pages.put(3, pageOf(3));
        handedIn = true;
    });
    // Gives the other thread time to reach put(); a call that wrongly returned at once would have
    // set the flag by the check.
    QTest::qWait(100);
    QVERIFY(!handedIn);
    // The next page is now card 1, and card 3 is still two past it, one more than may be held.
    pages.put(0, pageOf(0));
    QTest::qWait(100);
    QVERIFY(!handedIn);
    // A card left out moves the turn on as well: the next is card 2, card 3 is one past it, and
    // the waiting call returns.
    pages.put(1, std::nullopt);
    far.join();
    QVERIFY(handedIn);
    // Card 3 is held but not yet written, and card 1 gave no page, so card 0 is the only one in
    // the PDF. Card 2 then brings both itself and card 3.
    QCOMPARE(pdf.pages(), 1);
    pages.put(2, pageOf(2));
    QCOMPARE(pdf.pages(), 3);
}

void tst_OrderedPages::manifestGivesEachWrittenCardItsPage()
{
    QTemporaryDir dir;
    const CardSource cards = threeCards(QStringLiteral("all.pdf"));
    CardManifest manifest({QStringLiteral("name")}, cards, FormulaValues::Quoted);
    manifest.numberPages();
    CardOutcome failed{2, "all.pdf", CardOutcome::Kind::Failed, CardProblem::OutOfMemory, {}};
    failed.index = 1;
    // Outcomes are recorded in the order 1, 2, 0, as parallel work may end; the rows must still
    // come out in list order.
    manifest.record(failed);
    CardOutcome written{3, "all.pdf", CardOutcome::Kind::Written, std::nullopt, {}};
    written.index = 2;
    manifest.record(written);
    written.index = 0;
    written.row = 1;
    manifest.record(written);
    Result<OutputFolder, int> folder = OutputFolder::open(dir.path());
    QVERIFY(folder);
    QCOMPARE(manifest.write(*folder, QStringLiteral("made.csv")).outcome,
             CardWriteResult::Outcome::Written);
    // Pages are counted over written cards only: the failed row 2 has an empty page, and row 3
    // gets page 2, not 3.
    QCOMPARE(fileBytes(dir.filePath("made.csv")), QByteArray("n,name,path,page,outcome,reason\r\n"
                                                             "1,N1,all.pdf,1,written,\r\n"
                                                             "2,N2,all.pdf,,failed,") +
                                                      outcomeReason(failed).toUtf8() +
                                                      "\r\n"
                                                      "3,N3,all.pdf,2,written,\r\n");

    // A PDF that could not be put in place holds no card.
    manifest.unwriteAll(QStringLiteral("disk full"));
    QCOMPARE(manifest.write(*folder, QStringLiteral("made.csv")).outcome,
             CardWriteResult::Outcome::Written);
    // Rows that were written lose their page and take the given reason, while row 2 keeps the
    // reason it failed with.
    QCOMPARE(fileBytes(dir.filePath("made.csv")), QByteArray("n,name,path,page,outcome,reason\r\n"
                                                             "1,N1,all.pdf,,failed,disk full\r\n"
                                                             "2,N2,all.pdf,,failed,") +
                                                      outcomeReason(failed).toUtf8() +
                                                      "\r\n"
                                                      "3,N3,all.pdf,,failed,disk full\r\n");
}

void tst_OrderedPages::leftOutPageIsNamed()
{
    const CardOutcome failed{
        7, "out/all.pdf", CardOutcome::Kind::Failed, CardProblem::OutOfMemory, {}};
    // The card is named by its row in the list, here 7, and the path is shown with the platform's
    // separators.
    QCOMPARE(pageLeftOutLine(failed),
             "newyear-card: " + QDir::toNativeSeparators("out/all.pdf") +
                 ": the page of card 7 is left out: " + outcomeReason(failed));
}

QTEST_MAIN(tst_OrderedPages)
#include "tst_orderedpages.moc"
