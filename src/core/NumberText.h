#pragma once

// The number text: which destination box entry each of the number palette's
// ten buttons stands for, as comma text of ten indexes ("0,1,2,3,4,5,6,7,8,9"
// by default). A number file (".KVM") holds one.
//
// The indexes count the cancel entry and the real destinations only. The
// trash entry, which follows the destinations in the box, is never numbered:
// it has a button and a key of its own. Were it numbered, the digit after the
// last destination, which assigns nothing, would throw pictures away, and a
// number file saved earlier would point its buttons somewhere else.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace velkar {

class JobModel;

inline constexpr int NumberButtonCount = 10;
using NumberMapping = std::array<int, NumberButtonCount>;

// Reads the ten destination indexes of a number text as comma text, handing
// each to take(button, index) as soon as it is read; items after the tenth
// are ignored, and the empty text is the default numbering (button n stands
// for destination box item n). Throws Error naming the first item that is
// missing or not a decimal integer, after the items before it have been
// handed on.
void readNumberText(const QString& text, const std::function<void(int n, int index)>& take);
// The ten indexes of a number text at once; throws as readNumberText does.
NumberMapping parseNumberText(const QString& text);
// The indexes joined by "," with nothing else.
QString formatNumberText(const NumberMapping& mapping);
// The entries the indexes count: the job's destination box without the
// trash entry.
QStringList numberedEntryNames(const JobModel& job);
// "n : name", the name of destination box item index, or an empty name when
// no such item exists.
QString numberCaption(int n, int index, const QStringList& destinations);

// A number file: its text, and the text written as the file's whole content,
// the previous file becoming its ".bak". Both touch the disk, which may be
// slow: for a worker. Throw IOError (reading also Error).
QString readNumberFile(const QString& path);
void writeNumberFile(const QString& path, const QString& numberText);

} // namespace velkar
