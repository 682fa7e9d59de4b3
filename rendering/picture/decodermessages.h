// SPDX-License-Identifier: MIT
#pragma once

// Keeps what the image libraries say while decoding off stderr: libtiff's warnings and errors
// and the libpng warnings Qt's reader passes on. A picture that decodes makes its card
// silently; one that does not is answered by the card's own failure. Other messages pass as
// before. Safe to call from any thread, any number of times.
void silenceDecoderMessages();
