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
    addReady();
}

QString OrderedPages::error() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return failure;
}

void OrderedPages::addReady()
{
    const std::size_t before = next;
    for (auto first = waiting.begin(); first != waiting.end() && first->first == next;
         first = waiting.erase(first), ++next) {
        if (first->second && failure.isEmpty())
            pdf.addPage(first->second->jpeg, first->second->pixels, dotsPerInch, failure);
    }
    if (next != before)
        added.notify_all();
}
