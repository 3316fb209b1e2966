// The application title, derived once from the executable's file name.
#pragma once

#include <QString>

// The file name without its folder, cut before its first ".", every character after the first
// in lower case: "/usr/bin/ABC.EXE" gives "Abc", "A.B.EXE" gives "A", "seriesgen" stays so.
QString ApplicationTitleFromPath(const QString& executablePath);
