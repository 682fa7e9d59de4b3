// SPDX-License-Identifier: MIT
#pragma once

#include "cli/orderedpages.h"
#include "rendering/output/cardwriter.h"
#include "rendering/support/cardfailure.h"
#include "rendering/text/cardlines.h"
#include "rendering/text/fontfile.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What every card of a list shares: read and decoded once.
class CardFolders;

struct BatchInputs
{
    QImage background;                    // RGB888, as decodeBackground gives it
    CardLines lines;                      // the content's lines, read for this background and font
    std::shared_ptr<const FontFile> font; // open, read by every thread
    QString fontPath;
    int pixelSize = 0;
    QRgb color = 0;
    QStringList columns; // the list's placeholder keys, in the order of a card's fields
};

// One card of the list: its number in the list, the recipient's values for the content and the
// file to write.
struct BatchCard
{
    int row = 0;        // from 1, as {n} numbers it
    QStringList fields; // in the order of BatchInputs::columns
    QString path;
    QString subfolder; // of the batch's folder that holds the card, as CardFolders takes it;
                       // empty: the folder itself
};

// The cards of a batch, each made only when a thread takes it, so that a long list is never held
// as cards: `count` of them, `at` callable from any thread.
struct CardSource
{
    std::size_t count = 0;
    std::function<BatchCard(std::size_t)> at;
    bool anyJpeg = false; // then the background's JPEG blocks are encoded once for all
};

// How one card of the list ended.
struct CardOutcome
{
    enum class Kind
    {
        Written,
        Skipped, // its file was there already and the run was asked to keep it
        Failed,
    };
    int row = 0;
    QString path; // the card's file; the font's when the font failed
    Kind kind = Kind::Written;
    std::optional<CardProblem> problem; // Failed: the card could not be composed
    CardWriteResult write;              // Failed without a problem: it could not be written
    std::size_t index = 0;              // in the batch's CardSource
    bool fontFailed = false; // the font the cards share changed or could not be read meanwhile
};

// How far a batch has come: cards finished and how each of them ended since the last report.
struct BatchProgress
{
    int finished = 0;
    int written = 0;
    int skipped = 0;
    int failed = 0;
    std::vector<CardOutcome> outcomes; // those that failed, in the order they finished
    bool done = false;                 // no card is left to take or in flight
    bool stopped = false; // done, with cards left untaken since the batch was asked to stop
};

// How a batch runs.
struct BatchSettings
{
    int jobs = 1;                            // cards made at once
    int interval = 200;                      // the longest wait between reports, in milliseconds
    bool skipExisting = false;               // a card whose file stands already is skipped
    const std::atomic<bool> *stop = nullptr; // once set, no more cards are taken
    RunFiles *written = nullptr;             // the run's files, none of which a card may replace
    OrderedPages *pages = nullptr;           // when set, each card is a page of it, not a file
    CardFolders *subfolders = nullptr;       // where cards name a subfolder, opens it
    // Told on the card's own thread how each card that did not fail ended, by its index in the
    // CardSource, so that a long list's written cards are never queued for a report.
    std::function<void(std::size_t index, CardOutcome::Kind kind)> settled;
};

// Composes and writes the cards of `cards`, whose paths all lie in `folder`, on `settings.jobs`
// threads, each card on a copy of the shared background with the content's placeholders filled from
// its recipient's row, each thread with a font of its own on the same open file: as many cards are
// in memory at once as there are threads, each with its JPEG blocks when the cards are JPEG files.
// Each thread puts its written files in place a group at a time, once synced, so that a card's
// name appears only once its bytes are on the disk; until then a file holds a descriptor.
// A card that fails, out of memory included, does not stop the others. Once `settings.stop` is set,
// the cards in flight are finished and no others taken. `report` runs on the calling thread
// whenever cards have finished, at most every `settings.interval` milliseconds unless a card
// failed, and once at the end, with the cards that failed since the last report. Returns the last
// progress, which counts every card taken.
BatchProgress makeCards(const BatchInputs &inputs, const OutputFolder &folder,
                        const CardSource &cards, const BatchSettings &settings,
                        const std::function<void(const BatchProgress &)> &report);
