#pragma once

#include <QString>

// The caption of the application's message boxes, made from the program
// file's name: no folder or extension, first letter kept, the rest in lower case.
QString ApplicationTitleFor(const QString &programPath);
QString ApplicationTitle();
