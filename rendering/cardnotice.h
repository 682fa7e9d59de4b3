// SPDX-License-Identifier: MIT
#pragma once

// Something about a card made that its maker should know, though the card was made.
enum class CardNotice
{
    ContentReadAsUtf16,    // the content was not UTF-8; its byte-order mark said UTF-16
    ContentReadAsGb18030,  // the content was not UTF-8 but valid GB18030
    ContentNotUtf8,        // the content was valid as neither; malformed bytes show as U+FFFD
    OrientationNotApplied, // the picture has an orientation tag; its pixels are used as stored
};
