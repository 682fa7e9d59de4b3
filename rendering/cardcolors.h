// SPDX-License-Identifier: MIT
#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

// The six colour names offered for the card's text, in the order the colour box lists them.
QStringList cardColorNames();

// The CSS value of one of those names; nothing for any other text.
std::optional<QRgb> cardColor(const QString &name);
