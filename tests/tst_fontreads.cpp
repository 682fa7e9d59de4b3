// SPDX-License-Identifier: MIT
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// How often the program reads the font file while it makes a list, counted by strace on the
// built program: the face is read once for the whole list, not as each card draws.
class tst_FontReads : public QObject
{
    Q_OBJECT

private slots:
    void aListReadsTheFontOnce();
};

namespace {

// Distinct names, so that cards keep meeting glyphs the ones before did not draw.
QByteArray namesOf(int count)
{
    // There are 30 surname characters. The first follows the index and the second moves on after
    // every 30 names, so index 31 gives 李李31 and index 999 gives 周刘999. The number at the end
    // keeps the names distinct even where a pair of characters comes round again, and each name
    // ends its own line.
    const QString surnames =
        QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹");
    QByteArray names;
    for (int index = 0; index < count; ++index)
        names += (QString(surnames.at(index % surnames.size())) +
                  surnames.at(index / surnames.size() % surnames.size()) + QString::number(index))
                     .toUtf8() +
                 '\n';
    return names;
}

// The number of reads of `font` by the program run with `arguments`, nothing when strace could
// not run it or the program failed.
std::optional<int> fontReads(const QString &font, const QStringList &arguments,
                             const QString &folder, QString &why)
{
    // An empty result means that strace is not on the PATH. That is reported through `why`, as are
    // the other cases that return nothing.
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        why = QStringLiteral("strace is not installed");
        return std::nullopt;
    }
    const QString summary = QDir(folder).filePath(QStringLiteral("reads.txt"));
    QProcess process;
    // The callers pass relative output names such as one.jpg, which therefore land in this folder.
    process.setWorkingDirectory(folder);
    // -f follows threads and child processes too, -c counts calls instead of printing them, and -P
    // keeps to calls that touch the font's path. The table goes to a file through -o, so that it
    // does not mix with the error output read below.
    process.start(strace, QStringList{QStringLiteral("-f"), QStringLiteral("-qq"),
                                      QStringLiteral("-c"), QStringLiteral("-e"),
                                      QStringLiteral("trace=read,pread64,readv,preadv,preadv2"),
                                      QStringLiteral("-P"), font, QStringLiteral("-o"), summary,
                                      QStringLiteral(NEWYEAR_CARD_PROGRAM)} +
                              arguments);
    // The limit is five minutes. strace passes on the exit code of the program it runs, so a
    // failing program ends here as well as a failing strace.
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        why = QString::fromLocal8Bit(process.readAllStandardError());
        return std::nullopt;
    }
    // The summary's last line: "100.00  seconds  usecs  calls  [errors]  total".
    const QStringList lines =
        QString::fromUtf8(fileBytes(summary)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty() || !lines.last().trimmed().endsWith(QLatin1String("total")))
        return 0; // no read at all
    // Runs of spaces shrink to one, so the count is the fourth field whether or not the errors
    // column is filled: "100.00 0.001 2 500 total" gives 500.
    const QStringList fields = lines.last().simplified().split(QLatin1Char(' '));
    // Stays false when there are fewer than five fields or the fourth is no number; the line
    // itself then becomes the reason.
    bool number = false;
    const int calls = fields.size() >= 5 ? fields.at(3).toInt(&number) : 0;
    if (!number)
        why = lines.last();
    return number ? std::optional<int>(calls) : std::nullopt;
}

} // namespace

void tst_FontReads::aListReadsTheFontOnce()
{
    SKIP_WITHOUT(FaultInjector::SystemCallTrace);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int cards = 1000;
    const QString font = sampleFile(QStringLiteral("fonts/font.TTF"));
    const QString content = writeTestFile(
        dir.filePath(QStringLiteral("greeting.card")),
        QStringLiteral("亲爱的{name}：\n新年快乐，万事如意！\n身体健康，阖家幸福。\n祝福你\n")
            .toUtf8());
    const QString names = writeTestFile(dir.filePath(QStringLiteral("names.txt")), namesOf(cards));
    // Both runs share these arguments, so they differ in the recipients and output options alone.
    const QStringList common{QStringLiteral("render"),
                             QStringLiteral("--content"),
                             content,
                             QStringLiteral("--background"),
                             sampleFile(QStringLiteral("bgimages/1.png")),
                             QStringLiteral("--font"),
                             font};
    QString why;
    // The baseline: start-up, loading the font and drawing a single card.
    const std::optional<int> oneCard =
        fontReads(font, common + QStringList{QStringLiteral("--output"), QStringLiteral("one.jpg")},
                  dir.path(), why);
    // Where tracing is forbidden the test is skipped; another failure still fails it below.
    if (!oneCard && why.contains(QLatin1String("ptrace")))
        QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + why));
    QVERIFY2(oneCard, qPrintable(why));
    const std::optional<int> list = fontReads(
        font,
        common + QStringList{QStringLiteral("--recipients"), names, QStringLiteral("--output"),
                             QStringLiteral("cards/{n}.jpg"), QStringLiteral("--same-card")},
        dir.path(), why);
    QVERIFY2(list, qPrintable(why));
    // A run that wrote fewer cards would also read less, so the files are counted before the reads
    // are judged.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("cards"))).entryList(QDir::Files).size(), cards);
    // Taking off the baseline leaves the cost of the 999 further cards. With 300 reads for one
    // card and 10300 for the list, that is 10000 / 999, about 10 a card, which passes.
    const double perCard = double(*list - *oneCard) / (cards - 1);
    QVERIFY2(perCard < 20, qPrintable(QStringLiteral("%1 reads of the font for one card, %2 for "
                                                     "%3 cards: %4 a card after the first")
                                          .arg(*oneCard)
                                          .arg(*list)
                                          .arg(cards)
                                          .arg(perCard)));
}

QTEST_GUILESS_MAIN(tst_FontReads)
#include "tst_fontreads.moc"
