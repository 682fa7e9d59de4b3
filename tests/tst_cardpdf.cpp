// SPDX-License-Identifier: MIT
#include "rendering/output/cardpdf.h"
#include "tests/pdffiles.h"
#include "tests/sanitizer.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#ifdef TESTS_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Takes what is written and counts the calls, failing every write from `failFrom` bytes on.
class CountingDevice : public QIODevice
{
public:
    enum class Failure
    {
        Refuses,
        RunsOutOfMemory
    };

    explicit CountingDevice(qint64 failFrom = -1, Failure failure = Failure::Refuses)
        : failFrom(failFrom), failure(failure)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    QByteArray kept; // what was written, unless told to drop it
    bool keep = true;
    int writes = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        ++writes;
        if (failFrom >= 0 && written + length > failFrom) {
            if (failure == Failure::RunsOutOfMemory)
                throw std::bad_alloc();
            return -1;
        }
        written += length;
        if (keep)
            kept.append(data, int(length));
        return length;
    }

private:
    const qint64 failFrom;
    const Failure failure;
    qint64 written = 0;
};

} // namespace

Q_DECLARE_METATYPE(CountingDevice::Failure)

namespace {

// The bytes the heap has handed out and not had back.
qint64 heapInUse()
{
#ifdef TESTS_UNDER_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return heapBytesInUse();
#endif
}

void addPages(CardPdf &pdf, const QByteArray &jpeg, QSize pixels, int count)
{
    for (int page = 0; page < count; ++page) {
        QString error;
        QVERIFY2(pdf.addPage(jpeg, pixels, 72, error), qPrintable(error));
    }
}

} // namespace

class tst_CardPdf : public QObject
{
    Q_OBJECT

private slots:
    void pagesAreWrittenInFewCalls_data();
    void pagesAreWrittenInFewCalls();
    void failedWriteSpoilsTheDocument_data();
    void failedWriteSpoilsTheDocument();
    void aPageKeepsFewBytesOnceWritten();
};

void tst_CardPdf::pagesAreWrittenInFewCalls_data()
{
    QTest::addColumn<QImage>("card");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("mostWrites");
    QTest::newRow("many small cards") << filledPicture(64, 32, qRgb(200, 40, 40)) << 300 << 1;
    // A JPEG larger than what is gathered before a write goes to the device at once: a write for
    // what came before it, one for it, and one at the end.
    QTest::newRow("cards larger than a block")
        << noisyPicture(1600, 1200, QImage::Format_RGB888) << 3 << 7;
}

// Cairo writes a page in dozens of pieces; a list's PDF must not cost a write call for each.
void tst_CardPdf::pagesAreWrittenInFewCalls()
{
    SKIP_WITHOUT(FaultInjector::PdfTools);
    QFETCH(QImage, card);
    QFETCH(int, pages);
    QFETCH(int, mostWrites);
    const QByteArray jpeg = encodedPicture(card, "JPEG", 100);
    CountingDevice out;
    {
        CardPdf pdf(out);
        addPages(pdf, jpeg, card.size(), pages);
        QString error;
        QVERIFY2(pdf.finish(error), qPrintable(error));
    }
    QVERIFY2(out.writes <= mostWrites, qPrintable(QString::number(out.writes)));

    QTemporaryDir dir;
    const QString path = writeTestFile(dir.filePath("cards.pdf"), out.kept);
    QCOMPARE(pdfPageCount(path), pages);
    QVERIFY(pdfChecksOut(path));
    const QStringList images = pdfImageFiles(path);
    QCOMPARE(images.size(), pages);
    QCOMPARE(fileBytes(images.first()), jpeg);
    QCOMPARE(fileBytes(images.last()), jpeg);
}

void tst_CardPdf::failedWriteSpoilsTheDocument_data()
{
    QTest::addColumn<qint64>("failFrom");
    QTest::addColumn<CountingDevice::Failure>("failure");
    QTest::addColumn<QString>("why");
    const QString writeError = QStringLiteral("error while writing to output stream");
    QTest::newRow("from the first byte")
        << qint64(0) << CountingDevice::Failure::Refuses << writeError;
    QTest::newRow("after the first block")
        << qint64(1 << 20) << CountingDevice::Failure::Refuses << writeError;
    // The write runs in cairo's own code, which nothing may throw through.
    QTest::newRow("out of memory from the first byte")
        << qint64(0) << CountingDevice::Failure::RunsOutOfMemory << CardPdf::outOfMemory();
    QTest::newRow("out of memory after the first block")
        << qint64(1 << 20) << CountingDevice::Failure::RunsOutOfMemory << CardPdf::outOfMemory();
}

// A failure in a write cairo made long ago still fails the document when it ends, and says why.
void tst_CardPdf::failedWriteSpoilsTheDocument()
{
    QFETCH(qint64, failFrom);
    QFETCH(CountingDevice::Failure, failure);
    QFETCH(QString, why);
    const QImage card = noisyPicture(320, 180, QImage::Format_RGB888);
    const QByteArray jpeg = encodedPicture(card, "JPEG", 90);
    CountingDevice out(failFrom, failure);
    CardPdf pdf(out);
    QString error;
    for (int page = 0; page < 100; ++page)
        if (!pdf.addPage(jpeg, card.size(), 72, error))
            break;
    const bool finished = error.isEmpty() && pdf.finish(error);
    QVERIFY(!finished);
    QCOMPARE(error, why);
}

// Cairo keeps an index entry and a few numbers for every page until the end; nothing more may
// stay, or a long list's PDF would grow its memory with the list. Measured with cairo 1.16: about
// 290 bytes a page.
void tst_CardPdf::aPageKeepsFewBytesOnceWritten()
{
    constexpr qint64 mostBytesAPage = 400;
    const QImage card = filledPicture(64, 32, qRgb(200, 40, 40));
    const QByteArray jpeg = encodedPicture(card, "JPEG");
    CountingDevice out;
    out.keep = false;
    CardPdf pdf(out);
    // The first pages set up what every page uses.
    addPages(pdf, jpeg, card.size(), 100);
    const qint64 before = heapInUse();
    constexpr int pages = 20000;
    addPages(pdf, jpeg, card.size(), pages);
    const qint64 perPage = (heapInUse() - before) / pages;
    qInfo("%lld bytes a page", perPage);
    QVERIFY2(perPage <= mostBytesAPage, qPrintable(QString::number(perPage)));
    QString error;
    QVERIFY2(pdf.finish(error), qPrintable(error));
}

QTEST_MAIN(tst_CardPdf)
#include "tst_cardpdf.moc"
