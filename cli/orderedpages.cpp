// SPDX-License-Identifier: MIT
#include "cli/orderedpages.h"

OrderedPages::OrderedPages(CardPdf &pdf, double dotsPerInch, std::size_t ahead)
    : pdf(pdf), dotsPerInch(dotsPerInch), ahead(ahead)
{}

void OrderedPages::put(std::size_t index, std::optional<CardPage> page)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The card at `next` is being made by another thread, which never waits here.
    added.wait(lock, [&] { return index <= next + ahead; });
    waiting.emplace(index, std::move(page));
    // One thread at a time adds pages, without the lock, so that the others hand theirs in
    // meanwhile; it adds those too before it goes.
    if (adding)
        return;
    adding = true;
    while (!waiting.empty() && waiting.begin()->first == next) {
        std::optional<CardPage> ready = std::move(waiting.begin()->second);
        waiting.erase(waiting.begin());
        const bool add = ready && failure.isEmpty();
        lock.unlock();
        QString error;
        if (add && !pdf.addPage(ready->jpeg, ready->pixels, dotsPerInch, error)) {
            lock.lock();
            failure = error;
        } else {
            lock.lock();
        }
        ++next;
        added.notify_all();
    }
    adding = false;
}

QString OrderedPages::error() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return failure;
}
