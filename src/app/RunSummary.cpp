/*
 * Builds the message shown when a run ends from its RunResult. Each run kind gives one clause, or
 * two for a move: files sent to folders and files sent to the trash. An undo gives a count of
 * files undone instead. A note that the run stopped and a hint of the undo shortcut may follow,
 * and the sentences are joined into one text.
 */
#include "app/RunSummary.h"

#include "core/JobModel.h"

#include <QSet>
#include <QStringList>

namespace velkar {

int RunSummary::folderCount(const RunResult& result) {
    QSet<QString> folders;
    for (const JournalEntry& entry : result.done) {
        // Trash entries are left out, and the set collapses repeats: ten files put in one folder
        // count as one folder.
        if (!isTrashAssignment(entry.folder))
            folders.insert(entry.folder);
    }
    return int(folders.size());
}

QString RunSummary::text(const RunResult& result, const QString& undoShortcut) {
    const int trashed = result.trashed;
    // Example: 48 processed with 6 trashed gives 42 files to folders.
    const int toFolders = result.processed - trashed;
    QStringList parts;
    switch (result.kind) {
    case RunKind::Move:
        if (toFolders > 0)
            parts << tr("%n ファイルを %1に移動", nullptr, toFolders)
                         .arg(tr("%n フォルダ", nullptr, folderCount(result)));
        if (trashed > 0)
            parts << tr("%n ファイルをゴミ箱へ", nullptr, trashed);
        // A run that did nothing returns this single sentence, without the stop note or the undo
        // hint.
        if (parts.isEmpty())
            return tr("移動したファイルはありません。");
        break;
    case RunKind::Copy:
        if (toFolders > 0)
            parts << tr("%n ファイルを %1にコピー", nullptr, toFolders)
                         .arg(tr("%n フォルダ", nullptr, folderCount(result)));
        // A copy has no trash clause; only the files copied to folders count.
        if (parts.isEmpty())
            return tr("コピーしたファイルはありません。");
        break;
    case RunKind::UndoMove:
        if (result.processed == 0)
            return tr("元に戻したファイルはありません。");
        parts << tr("%n ファイルを元の場所に戻しました", nullptr, result.processed);
        break;
    case RunKind::UndoCopy:
        if (result.processed == 0)
            return tr("元に戻したファイルはありません。");
        parts << tr("%n 個のコピーを削除しました", nullptr, result.processed);
        break;
    }
    QStringList sentences{parts.join(tr("、")) + tr("。")};
    if (result.stopped)
        sentences << tr("途中で止めました。");
    const bool undoable = result.kind == RunKind::Move || result.kind == RunKind::Copy;
    // With undoable unset, the processed count stands in; the hint needs a shortcut and at least
    // one file that can be taken back.
    if (undoable && !undoShortcut.isEmpty() && result.undoable.value_or(result.processed) > 0)
        sentences << tr("%1 で元に戻せます。").arg(undoShortcut);
    // Japanese sentences follow one another without a gap, those that end
    // in a full stop of the Latin alphabet with one.
    QString text = sentences.takeFirst();
    for (const QString& sentence : sentences)
        text += (text.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QString()) + sentence;
    return text;
}

} // namespace velkar
