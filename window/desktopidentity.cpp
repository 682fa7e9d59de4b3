// SPDX-License-Identifier: MIT
#include "window/desktopidentity.h"

QString applicationId()
{
    return QStringLiteral(NEWYEAR_APP_ID);
}

QIcon applicationIcon()
{
    // Static libraries need their resources registered by hand.
    Q_INIT_RESOURCE(window);
    return QIcon::fromTheme(applicationId(), QIcon(QStringLiteral(":/newyear-card/icon.png")));
}
