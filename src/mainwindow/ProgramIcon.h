#pragma once
// The program's icon (windows and tray): a wave on a rounded blue square, drawn in a few sizes.

#include <QIcon>

QIcon ProgramIcon();
