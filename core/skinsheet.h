#pragma once

// Where a skin's style sheet is found.

#include <QString>

// The style sheet of a skin: ":/uiQss_light.qss" for 0, ":/uiQss_dark.qss"
// for 1, ":/uiQss_gray.qss" for 2; empty for any other skin.
QString skinStyleSheetPath(int skin);

// The file to open for a style-sheet path:
// 1. the path itself when a file (resource or disk) exists there;
// 2. for a path without ":/", the resource ":/" + path when it exists;
// 3. for a resource path that is not among the resources, the file of the
//    same name beside the program, else in the working directory;
// 4. otherwise the path unchanged.
QString resolveQssPath(const QString &path);
