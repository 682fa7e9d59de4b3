// SPDX-License-Identifier: MIT
#include "window/desktopidentity.h"

QString applicationId()
{
    return QStringLiteral(NEWYEAR_APP_ID);
}
