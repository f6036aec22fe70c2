#pragma once

// What a move, a copy or an undo says when it ends, in the message panel
// where it stays until the next action: what it did to how many files, and
// for a move or a copy how to take it back ("42 files moved to 5 folders,
// 6 to the trash. Ctrl+Z undoes.").

#include "sorting/RunResult.h"

#include <QCoreApplication>
#include <QString>

namespace velkar {

class RunSummary {
    Q_DECLARE_TR_FUNCTIONS(velkar::RunSummary)

public:
    // undoShortcut: the undo command's shortcut as the menu shows it; the
    // hint is left out when there is none, or nothing the run did can be
    // taken back.
    static QString text(const RunResult& result, const QString& undoShortcut);

    // The folders a move or a copy put files in, the trash not counted.
    static int folderCount(const RunResult& result);
};

} // namespace velkar
