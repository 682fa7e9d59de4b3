// SPDX-License-Identifier: MIT
#include "cli/cardbatch.h"

#include "cli/cardfolders.h"
#include "cli/constantlines.h"
#include "cli/personalcontent.h"
#include "rendering/cardcomposer.h"
#include "rendering/output/cardjpegencoder.h"
#include "rendering/output/cardwriter.h"
#include "rendering/text/cardfont.h"

#include <QBuffer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// What the threads share: the next card to take and what has finished since the last report.
class Tally
{
public:
    Tally(std::size_t cards, const std::atomic<bool> *stop) : total(cards), stop(stop) {}

    // The index of a card no thread has taken yet, or the number of cards when none is left or
    // the batch was asked to stop.
    std::size_t take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (next == total || stopping())
            return total;
        return next++;
    }

    void finish(CardOutcome outcome)
    {
        bool reportNow = false;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++progress.finished;
            switch (outcome.kind) {
            case CardOutcome::Kind::Written:
                ++progress.written;
                break;
            case CardOutcome::Kind::Skipped:
                ++progress.skipped;
                break;
            case CardOutcome::Kind::Failed:
                ++progress.failed;
                failedSinceReport = true;
                try {
                    progress.outcomes.push_back(std::move(outcome));
                } catch (const std::bad_alloc &) {
                    // Counted, but with no room to say why.
                }
                break;
            }
            reportNow = failedSinceReport || over();
        }
        // Other cards wait for the next report, which keeps the reporting thread asleep.
        if (reportNow)
            changed.notify_one();
    }

    // Waits until a card has failed, all cards taken have finished or `interval` has passed;
    // takes the outcomes reported since the last call.
    BatchProgress wait(std::chrono::milliseconds interval)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, interval, [this] { return failedSinceReport || over(); });
        BatchProgress now = std::move(progress);
        now.done = over();
        now.stopped = now.done && next < total;
        progress =
            BatchProgress{now.finished, now.written, now.skipped, now.failed, {}, false, false};
        failedSinceReport = false;
        return now;
    }

    // No more cards are taken, as when the batch cannot go on.
    void abandon()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        abandoned = true;
    }

private:
    bool stopping() const { return abandoned || (stop && stop->load()); }

    // Whether no card is left to take or in flight. Called with the mutex held.
    bool over() const
    {
        return std::size_t(progress.finished) == next && (next == total || stopping());
    }

    const std::size_t total;
    const std::atomic<bool> *const stop;
    bool abandoned = false;
    std::size_t next = 0;
    std::mutex mutex;
    std::condition_variable changed;
    BatchProgress progress;
    bool failedSinceReport = false;
};

CardOutcome failedOutcome(const BatchCard &card, CardProblem problem)
{
    return {card.row, card.path, CardOutcome::Kind::Failed, problem, {}};
}

// Card `index` made by `make`; a card that runs out of memory fails alone, even where the list's
// own values could not be copied for it, and `lost` is told of it.
template <typename Make, typename Lost>
CardOutcome guarded(const CardSource &cards, std::size_t index, Make make, Lost lost)
{
    try {
        return make(cards.at(index));
    } catch (const std::bad_alloc &) {
    }
    lost(index);
    try {
        const BatchCard card = cards.at(index);
        return {card.row, card.path, CardOutcome::Kind::Failed, CardProblem::OutOfMemory, {}};
    } catch (const std::bad_alloc &) {
        return {int(index) + 1, {}, CardOutcome::Kind::Failed, CardProblem::OutOfMemory, {}};
    }
}

// What one thread keeps from one card to the next.
struct Workbench
{
    CardFont &font;
    const SharedCardLines *constant; // the background with the lines every card shares, if any
    CardOnBackground card;           // drawn anew for every recipient where the last one's text lay
    CardJpegEncoder jpeg;            // encodes anew only where that text lies
    int pageBytes = 0;               // the last card's JPEG, as a page of a PDF
};

// Draws the card on `bench`: nothing when it was drawn, else how it failed.
std::optional<CardOutcome> drawCard(const BatchInputs &inputs, const BatchCard &card,
                                    Workbench &bench)
{
    const CardLines lines = personalLines(inputs.lines, inputs.columns, card.fields, card.row);
    if (const std::optional<CardProblem> problem =
            bench.constant ? bench.constant->compose(bench.card, inputs.background, lines,
                                                     bench.font, inputs.color)
                           : composeOnBackground(bench.card, inputs.background, lines, bench.font,
                                                 inputs.color))
        return failedOutcome(card, *problem);
    // Named after the font, which changed or failed while the card was drawn.
    if (!bench.font.intact()) {
        CardOutcome outcome{
            card.row, inputs.fontPath, CardOutcome::Kind::Failed, CardProblem::Unreadable, {}};
        outcome.fontFailed = true;
        return outcome;
    }
    return std::nullopt;
}

CardOutcome makeCardFile(const BatchInputs &inputs, const OutputFolder &outputFolder,
                         const BatchCard &card, const BatchSettings &settings, Workbench &bench)
{
    const QString fileName = card.path.mid(card.path.lastIndexOf(QLatin1Char('/')) + 1);
    std::shared_ptr<const OutputFolder> subfolder;
    if (!card.subfolder.isEmpty() && settings.subfolders) {
        Result<std::shared_ptr<const OutputFolder>, int> opened =
            settings.subfolders->open(card.subfolder);
        if (!opened)
            return {card.row, card.path, CardOutcome::Kind::Failed, std::nullopt,
                    refusedWrite(opened.failure())};
        subfolder = std::move(*opened);
    }
    const OutputFolder &folder = subfolder ? *subfolder : outputFolder;
    // Cards are only ever renamed into place, so a file standing there is a whole card.
    if (settings.skipExisting && folder.holdsFile(systemFileName(fileName)))
        return {card.row, card.path, CardOutcome::Kind::Skipped, std::nullopt, {}};
    if (std::optional<CardOutcome> failed = drawCard(inputs, card, bench))
        return std::move(*failed);
    const JpegWriter onBackground = [&bench](const QImage &image, int quality, QIODevice &out,
                                             QString &error) {
        return bench.jpeg.write(image, bench.card.ink, quality, out, error);
    };
    CardOutcome outcome{
        card.row, card.path, CardOutcome::Kind::Written, std::nullopt,
        writeCardIn(folder, fileName, bench.card.image, onBackground, settings.written)};
    if (outcome.write.outcome != CardWriteResult::Outcome::Written)
        outcome.kind = CardOutcome::Kind::Failed;
    return outcome;
}

// Makes the card at `index` a page of `pages`, or leaves its page out when it fails.
CardOutcome makeCardPage(const BatchInputs &inputs, const BatchCard &card, std::size_t index,
                         OrderedPages &pages, Workbench &bench)
{
    if (std::optional<CardOutcome> failed = drawCard(inputs, card, bench)) {
        pages.put(index, std::nullopt);
        return std::move(*failed);
    }
    QBuffer jpeg;
    // Cards of one background come out about the same size: room for it spares the copies of a
    // growing buffer.
    jpeg.buffer().reserve(bench.pageBytes + bench.pageBytes / 8);
    jpeg.open(QIODevice::WriteOnly);
    QString error;
    if (!bench.jpeg.write(bench.card.image, bench.card.ink, cardJpegQuality, jpeg, error)) {
        pages.put(index, std::nullopt);
        return {card.row,
                card.path,
                CardOutcome::Kind::Failed,
                std::nullopt,
                {CardWriteResult::Outcome::Failed, error, 0}};
    }
    bench.pageBytes = jpeg.data().size();
    pages.put(index, CardPage{jpeg.data(), bench.card.image.size()});
    return {card.row, card.path, CardOutcome::Kind::Written, std::nullopt, {}};
}

void work(const BatchInputs &inputs, const std::shared_ptr<const FontFile> &fontFile,
          const std::optional<SharedCardLines> &constant, const OutputFolder &folder,
          const std::shared_ptr<const BackgroundBlocks> &blocks, const CardSource &cards,
          const BatchSettings &settings, Tally &tally)
{
    const auto finish = [&](CardOutcome outcome, std::size_t index) {
        outcome.index = index;
        if (outcome.kind != CardOutcome::Kind::Failed && settings.settled)
            settings.settled(index, outcome.kind);
        tally.finish(std::move(outcome));
    };
    std::optional<InputResult<CardFont>> font;
    try {
        font.emplace(CardFont::fromFile(fontFile, inputs.pixelSize));
    } catch (const std::bad_alloc &) {
        font.emplace(CardProblem::OutOfMemory);
    }
    // A page is left out of the PDF for a card that fails before its page is put, so that the
    // pages after it are not kept waiting.
    const auto leaveOut = [&settings](std::size_t index) {
        if (settings.pages)
            settings.pages->put(index, std::nullopt);
    };
    if (!*font) {
        const CardProblem problem = font->failure();
        for (std::size_t index = tally.take(); index < cards.count; index = tally.take()) {
            leaveOut(index);
            finish(guarded(
                       cards, index,
                       [problem](const BatchCard &card) { return failedOutcome(card, problem); },
                       [](std::size_t) {}),
                   index);
        }
        return;
    }
    Workbench bench{**font, constant ? &*constant : nullptr, {}, CardJpegEncoder(blocks), 0};
    for (std::size_t index = tally.take(); index < cards.count; index = tally.take())
        finish(guarded(
                   cards, index,
                   [&](const BatchCard &card) {
                       return settings.pages
                                  ? makeCardPage(inputs, card, index, *settings.pages, bench)
                                  : makeCardFile(inputs, folder, card, settings, bench);
                   },
                   leaveOut),
               index);
}

} // namespace

BatchProgress makeCards(const BatchInputs &inputs, const OutputFolder &folder,
                        const CardSource &cards, const BatchSettings &settings,
                        const std::function<void(const BatchProgress &)> &report)
{
    Tally tally(cards.count, settings.stop);
    // Read once for all cards; should that fail, each font reads the file as it draws.
    std::shared_ptr<const FontFile> fontFile = inputs.font ? inputs.font->heldInMemory() : nullptr;
    if (!fontFile)
        fontFile = inputs.font;
    const std::optional<SharedCardLines> constant = drawConstantLines(inputs, fontFile);
    // Cards in JPEG share the blocks of the background they start from, encoded once.
    const std::shared_ptr<const BackgroundBlocks> blocks =
        cards.anyJpeg ? encodeBackgroundBlocks(constant ? constant->picture() : inputs.background,
                                               cardJpegQuality)
                      : nullptr;
    std::vector<std::thread> threads;
    const std::size_t count =
        std::min<std::size_t>(std::size_t(std::max(settings.jobs, 1)), cards.count);
    try {
        for (std::size_t i = 0; i < count; ++i)
            threads.emplace_back(work, std::cref(inputs), std::cref(fontFile), std::cref(constant),
                                 std::cref(folder), std::cref(blocks), std::cref(cards),
                                 std::cref(settings), std::ref(tally));
    } catch (const std::system_error &) {
        // Fewer threads than asked for still make every card.
    } catch (const std::bad_alloc &) {
    }
    if (threads.empty())
        work(inputs, fontFile, constant, folder, blocks, cards, settings, tally);

    BatchProgress progress;
    try {
        do {
            progress = tally.wait(std::chrono::milliseconds(settings.interval));
            report(progress);
        } while (!progress.done);
    } catch (...) {
        // The threads finish the cards they hold before the failure goes on.
        tally.abandon();
        for (std::thread &thread : threads)
            thread.join();
        throw;
    }
    for (std::thread &thread : threads)
        thread.join();
    progress.outcomes.clear();
    return progress;
}
