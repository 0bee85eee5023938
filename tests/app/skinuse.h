#pragma once

// Puts a skin's colours and style sheet in force for the widgets built next.

#include "globals.h"
#include "skinsheet.h"
#include "skinstyle.h"

#include <QApplication>
#include <QString>

namespace TestSupport {

inline bool useSkin(int skin)
{
    applySkinColors(skin);
    QString sheet;
    if (!readStyleSheet(skinStyleSheetPath(skin), &sheet))
        return false;
    applySkinSheet(sheet);
    return true;
}

} // namespace TestSupport
