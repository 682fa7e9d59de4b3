// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cardbatch.h"
#include "rendering/sharedcardlines.h"

#include <memory>
#include <optional>

class FontFile;

// The lines of a list's content that hold none of its placeholders, drawn once onto its
// background with a font on `font`; nothing when no line is the same for every card, or they
// could not be drawn whole.
std::optional<SharedCardLines> drawConstantLines(const BatchInputs &inputs,
                                                 std::shared_ptr<const FontFile> font);
