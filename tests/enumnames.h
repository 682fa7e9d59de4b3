// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commandline.h"
#include "rendering/output/cardwriter.h"
#include "rendering/support/cardfailure.h"
#include "rendering/text/textencoding.h"

#include <QMetaType>

// The product's enums by name in QCOMPARE's failure messages (QTest finds these through the
// enum's namespace), and usable as _data() columns.
char *toString(CardWriteResult::Outcome outcome);
char *toString(const TextEncoding &encoding);
char *toString(CardInput input);
char *toString(CardProblem problem);
char *toString(CommandLine::Action action);

Q_DECLARE_METATYPE(CardWriteResult::Outcome)
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(CardInput)
Q_DECLARE_METATYPE(CardProblem)
Q_DECLARE_METATYPE(CommandLine::Action)
