// SPDX-License-Identifier: MIT
#include "cli/rendercommand.h"

#include "cli/cardbatch.h"
#include "cli/cardfilenames.h"
#include "cli/cardfolders.h"
#include "cli/cardmanifest.h"
#include "cli/errorterminal.h"
#include "cli/failuretext.h"
#include "cli/jobcount.h"
#include "cli/listinput.h"
#include "cli/manifesttarget.h"
#include "cli/orderedpages.h"
#include "cli/personalcontent.h"
#include "cli/placeholders.h"
#include "cli/progressline.h"
#include "cli/recipientlist.h"
#include "cli/staletemporaries.h"
#include "cli/stopsignals.h"
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/cardplan.h"
#include "rendering/output/cardpdf.h"
#include "rendering/output/cardwriter.h"
#include "rendering/picture/background.h"
#include "rendering/streamedcard.h"
#include "rendering/support/inputfile.h"
#include "rendering/support/systemfile.h"
#include "rendering/support/systemmemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Stands in a single PDF's --output for the shard's number.
const QString shardKey = QStringLiteral("shard");
const QString shardPlaceholder = placeholderText(shardKey);

// How often the progress bar is redrawn, in milliseconds.
constexpr int progressInterval = 200;

QString inputPath(const RenderOptions &options, CardInput input)
{
    switch (input) {
    case CardInput::Content:
        return options.content;
    case CardInput::Background:
        return options.background;
    case CardInput::Font:
        return options.font;
    case CardInput::Color:
        return options.color;
    }
    return {};
}

const char *const strictRefusal =
    "newyear-card: no card made: --strict turns notices into failures";

// Prints a line for each notice; whether cards may still be made: not when --strict turns notices
// into failures.
bool tellNotices(const RenderOptions &options, const std::vector<CardNotice> &notices,
                 QTextStream &errors)
{
    for (const CardNotice &notice : notices)
        errors << noticeLine(inputPath(options, noticeInput(notice)), notice) << '\n';
    if (notices.empty() || !options.strict)
        return true;
    errors << strictRefusal << '\n';
    return false;
}

// Says how writing the card ended; the exit status.
int reportWrite(const RenderOptions &options, const CardWriteResult &result,
                const StopSignals &stop, QTextStream &out, QTextStream &errors)
{
    const bool written = result.outcome == CardWriteResult::Outcome::Written;
    if (written)
        out << options.output << '\n';
    else
        errors << writeFailureLine(options.output, result) << '\n';
    if (stop.signal() != 0)
        return 128 + stop.signal();
    return written ? 0 : 1;
}

int cardFailed(const RenderOptions &options, const CardFailure &failure, QTextStream &errors)
{
    errors << failureLine(inputPath(options, failure.input), failure.problem) << '\n';
    return 1;
}

// Writes a JPEG card of a JPEG or a plain PNG, decoded and encoded a band at a time.
int renderStreamed(const RenderOptions &options, CardPlan plan, QTextStream &out,
                   QTextStream &errors)
{
    CardResult<StreamedCard> card = StreamedCard::start(std::move(plan));
    if (!card)
        return cardFailed(options, card.failure(), errors);
    StreamedCard &streamed = *card;
    if (!tellNotices(options, streamed.notices(), errors))
        return 1;
    const Result<OutputFolder, int> folder = OutputFolder::open(QFileInfo(options.output).path());
    // A stop asked for while the card is written waits for it, so no temporary file is left.
    const StopSignals stop;
    const CardWriteResult result =
        folder ? writeJpegCardIn(*folder, QFileInfo(options.output).fileName(),
                                 [&streamed](QIODevice &device, QString &error) {
                                     return streamed.write(cardJpegQuality, device, error);
                                 })
               : refusedWrite(folder.failure());
    if (const std::optional<CardFailure> failure = streamed.failure())
        return cardFailed(options, *failure, errors);
    return reportWrite(options, result, stop, out, errors);
}

// The card as `options` ask for it, its inputs checked and opened once.
CardResult<CardPlan> planCard(const RenderOptions &options, CardOutput output, FontCache &fonts)
{
    return prepareCard({options.content, options.background, options.font, options.color,
                        cardTextPixelSize, output, options.encoding},
                       fonts);
}

// One card on standard output, in the format named.
int renderToStandardOutput(const RenderOptions &options, QTextStream &errors)
{
    FontCache fonts;
    CardResult<CardPlan> plan = planCard(options, CardOutput::Image, fonts);
    if (!plan)
        return cardFailed(options, plan.failure(), errors);
    const CardResult<NoticedCard> card = composeNoticedCard(std::move(*plan));
    if (!card)
        return cardFailed(options, card.failure(), errors);
    if (!tellNotices(options, card->notices, errors))
        return 1;
    QFile out;
    QString error;
    const QString formatPath = QStringLiteral("card.") + options.format;
    takeStreamAsBytes(stdout);
    if (!out.open(stdout, QIODevice::WriteOnly) ||
        !encodeCard(card->card, formatPath, out, error) || !out.flush()) {
        errors << writeFailureLine(QStringLiteral("standard output"),
                                   {CardWriteResult::Outcome::Failed,
                                    error.isEmpty() ? out.errorString() : error})
               << '\n';
        return 1;
    }
    return 0;
}

int renderOne(const RenderOptions &options, QTextStream &out, QTextStream &errors)
{
    FontCache fonts;
    CardResult<CardPlan> plan =
        planCard(options, isJpegCard(options.output) ? CardOutput::Jpeg : CardOutput::Image, fonts);
    if (!plan)
        return cardFailed(options, plan.failure(), errors);
    if (plan->bandAtATime())
        return renderStreamed(options, std::move(*plan), out, errors);
    const CardResult<NoticedCard> card = composeNoticedCard(std::move(*plan));
    if (!card)
        return cardFailed(options, card.failure(), errors);
    if (!tellNotices(options, card->notices, errors))
        return 1;
    const Result<OutputFolder, int> folder = OutputFolder::open(QFileInfo(options.output).path());
    // A stop asked for while the card is written waits for it, so no temporary file is left.
    const StopSignals stop;
    const QString fileName = QFileInfo(options.output).fileName();
    const CardWriteResult result =
        !folder               ? refusedWrite(folder.failure())
        : isPdfCard(fileName) ? writePdfCardIn(*folder, fileName, card->card, options.dotsPerInch)
                              : writeCardIn(*folder, fileName, card->card);
    return reportWrite(options, result, stop, out, errors);
}

// Everything the cards of a list share, read and decoded once through the plan of one card, with
// what is worth a notice; or the line naming the input that cannot be used.
Result<BatchInputs, QString> readSharedInputs(const RenderOptions &options,
                                              std::vector<CardNotice> &notices)
{
    FontCache fonts;
    CardResult<CardPlan> plan = planCard(options, CardOutput::Image, fonts);
    if (!plan)
        return failureLine(inputPath(options, plan.failure().input), plan.failure().problem);
    CardResult<CardSources> sources = readCardSources(std::move(*plan));
    if (!sources)
        return failureLine(inputPath(options, sources.failure().input), sources.failure().problem);
    notices = cardNotices(*sources);
    InputResult<QImage> background = inRgb888(std::move(sources->background));
    if (!background)
        return failureLine(options.background, background.failure());
    return BatchInputs{std::move(*background),
                       std::move(sources->lines),
                       sources->font->file(),
                       options.font,
                       cardTextPixelSize,
                       sources->color,
                       {}};
}

// Why a run is refused before any card, and its exit status.
struct Refusal
{
    QString line;
    int status = 1;
};

// The recipient list as the options name it, or why it cannot be used: 2 for a list that would
// make wrong cards or lose recipients.
Result<RecipientList, Refusal> readList(const RenderOptions &options, const MemoryRoom &room)
{
    Result<QByteArray, QString> bytes = readListBytes(options.recipients, listLimitFor(room));
    if (!bytes)
        return Refusal{bytes.failure(), 1};
    Result<RecipientList, ListProblem> list = RecipientList::fromBytes(
        std::move(*bytes), options.listFormat.value_or(listFormatOf(options.recipients)),
        options.encoding);
    if (!list)
        return Refusal{listProblemLine(listName(options.recipients), list.failure()),
                       list.failure().kind == ListProblem::Kind::NoNames ? 1 : 2};
    return std::move(*list);
}

// The line saying why the cards of `shard` of the whole `list` cannot be written as `names` makes
// their files, or nothing. The other shards' cards are checked only for a file one of this
// shard's would write too; their names are made on `threads` threads.
std::optional<QString> cardFilesProblem(const RecipientList &list, const CardFileNames &names,
                                        const QString &listPath, NameMatch match, ListShard shard,
                                        int threads)
{
    // Where the extension is the same for every card, the first card's says it for all.
    const bool eachCard = names.extensionVaries();
    const std::size_t step = eachCard ? std::size_t(shard.count) : list.size();
    for (std::size_t index = eachCard ? std::size_t(shard.index) : 0; index < list.size();
         index += step) {
        const QString path = names.path(list.at(index));
        if (!isWritableCardPath(path))
            return writeFailureLine(path, {CardWriteResult::Outcome::UnknownFormat, {}});
    }
    if (const std::optional<SharedCardPath> shared =
            sharedCardFile(list, names, match, shard, threads))
        return sharedPathLine(listPath, *shared);
    return std::nullopt;
}

// Whether the folders below a numbered one hold an empty name, "." or "..", which would lead
// elsewhere than the folder the numbers name.
bool climbsOut(const QString &subfolder)
{
    if (subfolder.isEmpty())
        return false;
    const QStringList names = subfolder.split(QLatin1Char('/'));
    return std::any_of(names.begin(), names.end(), [](const QString &name) {
        return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
    });
}

// The cards of this shard of the list, each with the file it goes to, made as they are taken.
CardSource shardCards(const RecipientList &list, const CardFileNames &names)
{
    CardSource cards;
    cards.count = list.size();
    cards.at = [&list, &names](std::size_t index) {
        Recipient recipient = list.at(index);
        QString path = names.path(recipient);
        QString subfolder = names.subfolder(recipient);
        return BatchCard{int(recipient.number), std::move(recipient.fields), std::move(path),
                         std::move(subfolder)};
    };
    const auto jpegAt = [&](std::size_t index) { return isJpegCard(names.path(list.at(index))); };
    if (names.extensionVaries()) {
        for (std::size_t index = 0; index < cards.count && !cards.anyJpeg; ++index)
            cards.anyJpeg = jpegAt(index);
    } else {
        cards.anyJpeg = cards.count > 0 && jpegAt(0);
    }
    return cards;
}

// Whether the list's cards go into one PDF: a .pdf pattern without the list's placeholders.
bool isSinglePdf(const QString &pattern, const QStringList &columns)
{
    return isPdfCard(pattern) &&
           placeholderCount(pattern, columns + QStringList{placeholder::number} +
                                         numberedFolderKeys(pattern)) == 0;
}

// The line refusing placeholders of the content or the pattern that name no column of `list`,
// or nothing when every one does.
std::optional<QString> unknownPlaceholdersProblem(const RenderOptions &options,
                                                  const CardLines &lines,
                                                  const QStringList &columns)
{
    const QStringList inContent = unknownPlaceholders(lines, columns);
    if (!inContent.isEmpty())
        return unknownPlaceholderLine(options.content, inContent, columns);
    // A single PDF of the list may name the shard in its file name.
    const QStringList inPattern =
        unknownPlaceholders(options.output, isSinglePdf(options.output, columns)
                                                ? columns + QStringList{shardKey}
                                                : columns + numberedFolderKeys(options.output));
    if (!inPattern.isEmpty())
        return unknownPlaceholderLine(options.output, inPattern, columns);
    return std::nullopt;
}

// Why a single PDF of the list cannot be made as the options ask, or nothing.
std::optional<QString> singlePdfProblem(const RenderOptions &options)
{
    if (options.skipExisting)
        return QStringLiteral("newyear-card: --skip-existing does not apply to a single PDF of "
                              "the list, which is written whole or not at all");
    if (options.shardCount > 1 && !options.output.contains(shardPlaceholder))
        return QStringLiteral("newyear-card: with --shard, a single PDF's --output must hold "
                              "%1, so that each shard writes a PDF of its own")
            .arg(shardPlaceholder);
    return std::nullopt;
}

// The cards of this shard of the list, all pages of the PDF at `path`.
CardSource shardPages(const RecipientList &list, const QString &path)
{
    CardSource cards;
    cards.count = list.size();
    cards.at = [&list, path](std::size_t index) {
        Recipient recipient = list.at(index);
        return BatchCard{int(recipient.number), std::move(recipient.fields), path, {}};
    };
    cards.anyJpeg = true;
    return cards;
}

class ProgressDisplay
{
public:
    ProgressDisplay(QTextStream &errors, int total, bool pages)
        : errors(errors), total(total), pages(pages), terminal(errorsGoToTerminal())
    {
        clock.start();
    }

    void show(const BatchProgress &progress)
    {
        for (const CardOutcome &outcome : progress.outcomes) {
            // Every card after a font changed fails alike: said once.
            if (outcome.kind != CardOutcome::Kind::Failed || (outcome.fontFailed && fontTold))
                continue;
            fontTold = fontTold || outcome.fontFailed;
            errors << clearLine() << (pages ? pageLeftOutLine(outcome) : outcomeLine(outcome))
                   << '\n';
        }
        if (terminal)
            errors << '\r'
                   << progressLine(progress.finished, total, seconds(), errorTerminalColumns())
                   << "\x1b[K";
        errors.flush();
    }

    void finish(const BatchProgress &progress, int stopSignal)
    {
        errors << clearLine()
               << summaryLine({total, progress.written, progress.skipped, progress.failed,
                               seconds(), stopSignal})
               << '\n';
        errors.flush();
    }

private:
    QString clearLine() const { return terminal ? QStringLiteral("\r\x1b[K") : QString(); }
    double seconds() const { return clock.nsecsElapsed() / 1e9; }

    QTextStream &errors;
    const int total;
    const bool pages; // the cards are pages of one PDF
    const bool terminal;
    QElapsedTimer clock;
    bool fontTold = false;
};

// Under an address-space limit every thread counts with its stack and its arena of the
// allocator's, 64 MB reserved that the allocator never unmaps, even once the thread is gone. So
// there the threads share the process's own heap, which trimming gives back.
void shareOneHeapInAddressSpace(const MemoryRoom &room)
{
    if (!room.addressSpace)
        return;
    shareOneHeap();
}

bool failedForMemory(const CardOutcome &outcome)
{
    return outcome.kind == CardOutcome::Kind::Failed &&
           (outcome.problem == CardProblem::OutOfMemory ||
            (!outcome.problem &&
             outcome.write.reason == QString::fromLocal8Bit(std::strerror(ENOMEM))));
}

// Moves the cards of `progress` that failed for want of memory to `retried`, by their index, so
// that they are neither reported nor counted yet.
void setAsideForMemory(BatchProgress &progress, std::vector<std::size_t> &retried)
{
    const auto firstRetried =
        std::stable_partition(progress.outcomes.begin(), progress.outcomes.end(),
                              [](const CardOutcome &outcome) { return !failedForMemory(outcome); });
    for (auto outcome = firstRetried; outcome != progress.outcomes.end(); ++outcome)
        retried.push_back(outcome->index);
    progress.outcomes.erase(firstRetried, progress.outcomes.end());
    // Counted among the finished still, so that the bar does not wait for them; not as failed.
    progress.failed -= int(retried.size());
}

// How the file system of `folderPath`, or of the nearest folder above it that stands when it does
// not yet, compares names.
NameMatch nameMatchAt(const QString &folderPath)
{
    QString existing = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    while (!QFileInfo(existing).isDir() && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    const Result<OutputFolder, int> folder = OutputFolder::open(existing);
    return folder && folder->foldsCase() ? NameMatch::IgnoringCase : NameMatch::Exact;
}

timespec now()
{
    timespec time{};
    ::clock_gettime(CLOCK_REALTIME, &time);
    return time;
}

// Writes the manifest the options ask for to `target`; whether it was written.
bool writeManifest(const RenderOptions &options, const std::optional<ManifestTarget> &target,
                   const CardManifest &manifest, QTextStream &errors)
{
    if (!target)
        return true;
    const CardWriteResult result = manifest.write(target->folder, target->fileName);
    if (result.outcome == CardWriteResult::Outcome::Written)
        return true;
    errors << writeFailureLine(options.manifest, result) << '\n';
    return false;
}

// Makes the cards as pages of one PDF at `path` in `folder`, put in place once complete; no PDF
// for a shard without cards.
int renderPdf(const RenderOptions &options, const BatchInputs &inputs, const OutputFolder &folder,
              const QString &path, const CardSource &cards, BatchSettings settings,
              CardManifest &manifest, const std::optional<ManifestTarget> &manifestFile,
              ProgressDisplay &display, const StopSignals &stop, QTextStream &errors)
{
    if (cards.count == 0) {
        display.finish({}, 0);
        return writeManifest(options, manifestFile, manifest, errors) ? 0 : 1;
    }
    const double dotsPerInch =
        options.dotsPerInch > 0 ? options.dotsPerInch : cardDotsPerInch(inputs.background);
    BatchProgress done;
    const CardWriteResult written =
        writeFileIn(folder, QFileInfo(path).fileName(), [&](QIODevice &out, QString &error) {
            CardPdf pdf(out);
            // A few pages for each thread, so that none waits for a slower one at once.
            OrderedPages pages(pdf, dotsPerInch, 4 * std::size_t(settings.jobs));
            settings.pages = &pages;
            done = makeCards(inputs, folder, cards, settings, [&](const BatchProgress &progress) {
                for (const CardOutcome &outcome : progress.outcomes)
                    manifest.record(outcome);
                display.show(progress);
            });
            error = pages.error();
            if (done.stopped)
                error = QStringLiteral("stopped before its last page");
            else if (error.isEmpty() && pdf.pages() == 0)
                error = QStringLiteral("no card could be made");
            return error.isEmpty() && pdf.finish(error);
        });
    const bool placed = written.outcome == CardWriteResult::Outcome::Written;
    if (!placed) {
        // Its pages were made, but none reached the file.
        done.failed += done.written;
        done.written = 0;
    }
    display.finish(done, done.stopped ? stop.signal() : 0);
    if (!placed) {
        errors << writeFailureLine(path, written) << '\n';
        manifest.unwriteAll(writeFailureReason(written));
    }
    const bool listed = writeManifest(options, manifestFile, manifest, errors);
    if (done.stopped)
        return 128 + stop.signal();
    return placed && listed && done.failed == 0 ? 0 : 1;
}

int renderList(const RenderOptions &options, QTextStream &errors)
{
    const timespec runStart = now();
    const MemoryRoom room = memoryRoom();
    shareOneHeapInAddressSpace(room);
    std::vector<CardNotice> notices;
    Result<BatchInputs, QString> inputs = readSharedInputs(options, notices);
    if (!inputs) {
        errors << inputs.failure() << '\n';
        return 1;
    }
    if (!tellNotices(options, notices, errors))
        return 1;
    Result<RecipientList, Refusal> list = readList(options, room);
    if (!list) {
        errors << list.failure().line << '\n';
        return list.failure().status;
    }
    if (worthNotice(list->encoding())) {
        errors << encodingNoticeLine(listName(options.recipients), list->encoding()) << '\n';
        if (options.strict) {
            errors << strictRefusal << '\n';
            return 1;
        }
    }
    if (const std::optional<QString> problem =
            unknownPlaceholdersProblem(options, inputs->lines, list->columns())) {
        errors << *problem << '\n';
        return 2;
    }
    inputs->columns = list->columns();
    if (namesAFolder(options.output, list->columns())) {
        errors << QStringLiteral("newyear-card: the list's placeholders may stand only in the file "
                                 "name of --output")
               << '\n';
        return 2;
    }
    if (!options.sameCard && !isPersonal(inputs->lines, list->columns())) {
        errors << QStringLiteral("newyear-card: %1: no placeholder such as {name}, so every card "
                                 "would be the same; add one, or use --same-card")
                      .arg(QDir::toNativeSeparators(options.content))
               << '\n';
        return 2;
    }
    const bool singlePdf = isSinglePdf(options.output, list->columns());
    const QString pdfPath =
        QString(options.output).replace(shardPlaceholder, QString::number(options.shardIndex));
    if (singlePdf) {
        if (const std::optional<QString> problem = singlePdfProblem(options)) {
            errors << *problem << '\n';
            return 2;
        }
    }
    std::optional<ManifestTarget> manifestFile;
    if (!options.manifest.isEmpty()) {
        if (const std::optional<QString> column =
                CardManifest::collidingColumn(list->columns(), singlePdf)) {
            errors << QStringLiteral("newyear-card: %1: the column %2 has the name of one of the "
                                     "manifest's own (%3); rename it")
                          .arg(QDir::toNativeSeparators(options.recipients), *column,
                               CardManifest::ownColumns(singlePdf).join(QStringLiteral(", ")))
                   << '\n';
            return 2;
        }
        Result<ManifestTarget, QString> target =
            manifestTarget(options.manifest, options.recipients);
        if (!target) {
            errors << target.failure() << '\n';
            return 2;
        }
        manifestFile.emplace(std::move(*target));
    }
    const CardFileNames names(options.output, list->columns(), list->total());
    const QString folderPath = singlePdf ? QFileInfo(pdfPath).path() : names.outputFolder();
    const NameMatch match = nameMatchAt(folderPath);
    if (!singlePdf && climbsOut(names.subfolder(list->at(0)))) {
        errors << QStringLiteral("newyear-card: %1: the folders below a numbered one must be "
                                 "names of their own, not . or ..")
                      .arg(QDir::toNativeSeparators(options.output))
               << '\n';
        return 2;
    }
    const int jobs = options.jobs > 0 ? options.jobs
                                      : defaultJobs(qint64(inputs->background.sizeInBytes()), room);
    if (!singlePdf) {
        if (const std::optional<QString> problem =
                cardFilesProblem(*list, names, options.recipients, match,
                                 {options.shardIndex, options.shardCount}, jobs)) {
            errors << *problem << '\n';
            return 1;
        }
    }
    // Made when missing; opening it says why it cannot be used, in the system's words.
    QDir().mkpath(folderPath);
    const Result<OutputFolder, int> folder = OutputFolder::open(folderPath);
    if (!folder) {
        errors << folderFailureLine(folderPath, folder.failure()) << '\n';
        return 1;
    }
    // A card in a numbered folder is named with it, so it is never the manifest's name.
    const auto fileNameAt = [&](std::size_t index) {
        if (singlePdf)
            return QFileInfo(pdfPath).fileName();
        const Recipient recipient = list->at(index);
        const QString subfolder = names.subfolder(recipient);
        const QString fileName = QFileInfo(names.path(recipient)).fileName();
        return subfolder.isEmpty() ? fileName : subfolder + QLatin1Char('/') + fileName;
    };
    if (manifestFile &&
        manifestIsCard(*manifestFile, *folder, singlePdf ? 1 : list->size(), fileNameAt, match)) {
        errors << QStringLiteral("newyear-card: %1: is the file of one of the cards; the manifest "
                                 "must go to a file of its own")
                      .arg(QDir::toNativeSeparators(options.manifest))
               << '\n';
        return 2;
    }
    list->keepShard(options.shardIndex, options.shardCount);
    const CardSource cards = singlePdf ? shardPages(*list, pdfPath) : shardCards(*list, names);
    // What a run killed while writing left under temporary names goes first.
    removeStaleTemporaries(*folder, cards, runStart);

    ProgressDisplay display(errors, int(cards.count), singlePdf);
    CardManifest manifest(list->columns(), cards,
                          options.manifestRaw ? FormulaValues::Raw : FormulaValues::Quoted);
    if (singlePdf)
        manifest.numberPages();
    // Every card of a list allocates and frees buffers of the same sizes as the last, up to a few
    // megabytes. Given back to the system they would be faulted in afresh for every card, which
    // costs as much as drawing its text; the allocator keeps them instead, and its peak stays
    // what one card needs. Set here, for the whole process, since only a list of cards wants it.
    keepFreedBuffers();
    // Where the file system folds names as this program does not, twins can still meet; the
    // table of the run's files, 24 to 48 bytes a card, is kept only where they could.
    std::optional<RunFiles> written;
    if (match == NameMatch::IgnoringCase)
        written.emplace(cards.count, runStart);
    const StopSignals stop;
    BatchSettings settings;
    settings.jobs = jobs;
    settings.interval = progressInterval;
    settings.skipExisting = options.skipExisting;
    settings.stop = &stop.requested();
    settings.written = written ? &*written : nullptr;
    CardFolders subfolders(*folder);
    settings.subfolders = &subfolders;
    settings.settled = [&manifest](std::size_t index, CardOutcome::Kind kind) {
        manifest.settle(index, kind);
    };
    if (singlePdf)
        return renderPdf(options, *inputs, *folder, pdfPath, cards, settings, manifest,
                         manifestFile, display, stop, errors);
    // Cards that ran out of memory are made again once, one at a time, before they count as failed.
    std::vector<std::size_t> retried;
    BatchProgress done = makeCards(*inputs, *folder, cards, settings, [&](BatchProgress progress) {
        if (settings.jobs > 1)
            setAsideForMemory(progress, retried);
        for (const CardOutcome &outcome : progress.outcomes)
            manifest.record(outcome);
        display.show(progress);
    });
    done.failed -= int(retried.size());
    if (!retried.empty() && !done.stopped) {
        // What the threads kept for their next cards goes back first.
        trimFreeMemory();
        settings.jobs = 1;
        settings.settled = [&](std::size_t index, CardOutcome::Kind kind) {
            manifest.settle(retried[index], kind);
        };
        CardSource again{retried.size(),
                         [&](std::size_t index) { return cards.at(retried[index]); },
                         cards.anyJpeg};
        const BatchProgress remade =
            makeCards(*inputs, *folder, again, settings, [&](BatchProgress progress) {
                progress.finished += done.finished - int(retried.size());
                for (CardOutcome &outcome : progress.outcomes) {
                    outcome.index = retried[outcome.index];
                    manifest.record(outcome);
                }
                display.show(progress);
            });
        done.written += remade.written;
        done.skipped += remade.skipped;
        done.failed += remade.failed;
        done.stopped = remade.stopped;
    }
    display.finish(done, done.stopped ? stop.signal() : 0);
    const bool listed = writeManifest(options, manifestFile, manifest, errors);
    // As a shell reports a program a signal ended, so that a scheduler sees it stopped.
    if (done.stopped)
        return 128 + stop.signal();
    return listed && done.failed == 0 ? 0 : 1;
}

} // namespace

int runRender(const RenderOptions &options, QTextStream &out, QTextStream &errors)
{
    if (options.output == standardStreamPath) {
        if (!isWritableCardPath(QStringLiteral("card.") + options.format)) {
            errors << writeFailureLine(QStringLiteral("--format ") + options.format,
                                       {CardWriteResult::Outcome::UnknownFormat, {}})
                   << '\n';
            return 2;
        }
        return renderToStandardOutput(options, errors);
    }
    // An extension that names no format is a bad --output, unless a placeholder makes it per card.
    const QString extension = QFileInfo(options.output).suffix();
    if (!extension.contains(QLatin1Char('{')) && !isWritableCardPath(options.output)) {
        errors << writeFailureLine(options.output, {CardWriteResult::Outcome::UnknownFormat, {}})
               << '\n';
        return 2;
    }
    return options.recipients.isEmpty() ? renderOne(options, out, errors)
                                        : renderList(options, errors);
}
