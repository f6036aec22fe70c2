#pragma once

// Every text the status bar shows, in one place.

#include <QCoreApplication>
#include <QSize>
#include <QString>
#include <QStringList>

namespace velkar::statusText {

inline QString tr(const char* text) {
    return QCoreApplication::translate("velkar::statusText", text);
}
// A text with a count: "%n" is the count, and the catalogue gives each
// language the form its grammar wants for it ("1 file", "2 files").
inline QString tr(const char* text, const char* disambiguation, int count) {
    return QCoreApplication::translate("velkar::statusText", text, disambiguation, count);
}

inline QString buildingFileList() {
    return tr("ﾌｧｲﾙﾘｽﾄｱｯﾌﾟ中");
}
// A folder path or a search mask being searched.
inline QString searchingFolder(const QString& folderOrMask) {
    return tr("%1 ﾌｫﾙﾀﾞ検索中").arg(folderOrMask);
}
inline QString loadingPicture(const QString& name, int percent) {
    return tr("%1を読み込み中 (%2%)").arg(name).arg(percent);
}
inline QString cannotReadFile() {
    return tr("ﾌｧｲﾙが読み込めませんでした");
}
// Picture panel: "<name> (<size with commas>byte)", and with the automatic
// scale "[<scale name>]" after it.
inline QString pictureText(const QString& name, const QString& sizeWithCommas) {
    return name + QStringLiteral(" (") + sizeWithCommas + QStringLiteral("byte)");
}
inline QString pictureText(const QString& name, const QString& sizeWithCommas,
                           const QString& scaleName) {
    return pictureText(name, sizeWithCommas) + QLatin1Char('[') + scaleName + QLatin1Char(']');
}
// After the picture panel's text of a camera RAW file, which shows the JPEG
// preview embedded in it rather than the RAW data.
inline QString rawPreview() {
    return tr("RAW ﾌﾟﾚﾋﾞｭｰ");
}
// After the picture panel's text of a video shown by its poster frame: that
// it is one, its length ("0:12", empty when the file does not say), its
// pixel size as shown and its codec ("H.264").
inline QString videoFacts(const QString& duration, const QSize& size, const QString& codec) {
    QStringList parts{tr("動画")};
    if (!duration.isEmpty())
        parts << duration;
    parts << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    if (!codec.isEmpty())
        parts << codec;
    return parts.join(QLatin1Char(' '));
}
// The error report of a JPEG picture that failed while it was decoded.
inline QString jpegError(int messageCode) {
    return tr("JPEG ｴﾗｰ #%1").arg(messageCode);
}
// After a data file load that left out files it did not find.
inline QString missingFilesDropped(int count) {
    return tr("見つからないﾌｧｲﾙを%n個除きました", nullptr, count);
}
// After a gather that left out files whose names are not valid UTF-8 (from
// old cameras and archives), which could be listed but never moved.
inline QString undecodableNamesLeftOut(int count) {
    return QCoreApplication::translate("velkar::statusText", "名前が読めないﾌｧｲﾙを%n個除きました",
                                       nullptr, count);
}
// The single-instance guard could not work; reason says why.
inline QString runningUnguarded(const QString& reason) {
    return tr("二重起動を防止できません: %1").arg(reason);
}
inline QString readingData() {
    return tr("データ読み込み中");
}
inline QString saving() {
    return tr("保存中");
}
inline QString savingDone() {
    return tr("保存終了");
}
inline QString allAssigned() {
    return tr("全て指定終わりました");
}
inline QString lastFileAssigned() {
    return tr("最終ﾌｧｲﾙの指定が終わりました");
}
inline QString notFound() {
    return tr("見つかりませんでした");
}
inline QString moving() {
    return tr("移動中");
}
inline QString copying() {
    return tr("コピー中");
}
inline QString undoing() {
    return tr("元に戻しています");
}
// The end of a run or an undo that could not process every file.
inline QString filesNotProcessed(int count) {
    return tr("%n ﾌｧｲﾙを処理できませんでした", nullptr, count);
}
// The end of a run that left files assigned to the trash where they are: a
// copy never touches them, and a move leaves those no trash would take.
inline QString trashFilesLeft(int count) {
    return tr("ゴミ箱行きの %n ﾌｧｲﾙを元の場所に残しました", nullptr, count);
}
// The end of an undo: copies that were changed after the copy are kept,
// and files that could not be taken back stay where the run put them.
inline QString undoIncomplete(int changedCopies, int failed) {
    QStringList parts;
    if (changedCopies > 0)
        parts << tr("変更されたｺﾋﾟｰ %n 個は残しました", nullptr, changedCopies);
    if (failed > 0)
        parts << tr("%n ﾌｧｲﾙを元に戻せませんでした", nullptr, failed);
    return parts.join(QStringLiteral("  "));
}
// At start: a run or an undo that was cut short has been completed.
inline QString interruptedMoveCompleted(int count) {
    return tr("中断された移動を完了しました (%n ﾌｧｲﾙ)", nullptr, count);
}
inline QString interruptedCopyCompleted(int count) {
    return tr("中断されたｺﾋﾟｰを完了しました (%n ﾌｧｲﾙ)", nullptr, count);
}
inline QString interruptedUndoCompleted(int count) {
    return tr("中断された元に戻す操作を完了しました (%n ﾌｧｲﾙ)", nullptr, count);
}
// After that: files found both at their place and, with the same bytes, at
// their target, where nothing proved the target the run's; both were kept.
inline QString unconfirmedFilesKept(int count) {
    return tr("確認できなかった %n ﾌｧｲﾙは両方の場所に残しました", nullptr, count);
}
inline QString separating() {
    return tr("ﾌｧｲﾙ選り分け中");
}

// Position panel: index + 1, "/", count.
inline QString positionText(int index, int count) {
    return QString::number(index + 1) + QLatin1Char('/') + QString::number(count);
}

} // namespace velkar::statusText
