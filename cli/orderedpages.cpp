// SPDX-License-Identifier: MIT
#include "cli/orderedpages.h"

OrderedPages::OrderedPages(CardPdf &pdf, double dotsPerInch, std::size_t ahead)
    : pdf(pdf), dotsPerInch(dotsPerInch), ahead(ahead)
{}

void OrderedPages::put(std::size_t index, std::optional<CardPage> page)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The card at `next` is being made by another thread, which never waits here.
    if (index > next + ahead) {
        ++held;
        added.wait(lock, [&] { return index <= next + ahead || !failure.isEmpty(); });
        --held;
    }
    // Once a page could not be added none are, and the order no longer matters.
    if (!failure.isEmpty())
        return;
    try {
        waiting.emplace(index, std::move(page));
    } catch (const std::bad_alloc &) {
        fail(CardPdf::outOfMemory());
        return;
    }
    // One thread at a time adds pages, without the lock, so that the others hand theirs in
    // meanwhile; it adds those too before it goes. It takes every page that is ready at once, and
    // wakes the threads held back only when it has added them all: woken for each page, they
    // would queue for the lock the adding thread needs.
    if (adding)
        return;
    adding = true;
    try {
        addReady(lock);
    } catch (const std::bad_alloc &) {
        fail(CardPdf::outOfMemory());
    }
    adding = false;
}

void OrderedPages::addReady(std::unique_lock<std::mutex> &lock)
{
    std::vector<std::optional<CardPage>> ready;
    while (!waiting.empty() && waiting.begin()->first == next) {
        for (auto first = waiting.begin();
             first != waiting.end() && first->first == next + ready.size();
             first = waiting.erase(first))
            ready.push_back(std::move(first->second));
        QString error = failure;
        lock.unlock();
        for (const std::optional<CardPage> &card : ready)
            if (card && error.isEmpty())
                pdf.addPage(card->jpeg, card->pixels, dotsPerInch, error);
        lock.lock();
        // Another thread may have failed the pages meanwhile, and its reason stands.
        if (failure.isEmpty())
            failure = error;
        next += ready.size();
        ready.clear();
        if (held > 0)
            added.notify_all();
    }
}

void OrderedPages::fail(const QString &why)
{
    failure = why;
    waiting.clear();
    added.notify_all();
}

QString OrderedPages::error() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return failure;
}
