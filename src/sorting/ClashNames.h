#pragma once

// The new name a file gets where its name is taken at the target: one letter
// or digit put between the part of the name before its first dot and the
// rest, so that IMG_0001.JPG, IMG_0001.CR3 and IMG_0001.JPG.xmp, renamed
// alike, still belong together.

#include "sorting/FileOps.h"

#include <QLatin1StringView>
#include <QString>

namespace velkar {

// The letters tried, in order: "A".."Z", then "0".."9".
QLatin1StringView clashLetters();

// fileName with letter put in.
QString withClashLetter(const QString& fileName, QChar letter);

// A free path in folder (which ends with a separator) for the file name
// fileName: the name split at its first dot into stem and tail, and one of
// "A".."Z", "0".."9" put between them, tried in that order. Empty when all 36
// candidates exist.
QString makeUniqueName(const QString& fileName, const QString& folder);
QString makeUniqueName(const QString& fileName, const QString& folder, const FileOps& ops);

} // namespace velkar
