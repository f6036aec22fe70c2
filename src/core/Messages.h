#pragma once

// Every text the status bar shows, in one place.

#include <QCoreApplication>
#include <QString>

namespace velkar::msg {

inline QString tr(const char* text) {
    return QCoreApplication::translate("velkar::msg", text);
}

inline QString BuildingFileList() {
    return tr("ﾌｧｲﾙﾘｽﾄｱｯﾌﾟ中");
}
// Follows a folder path or a search mask.
inline QString SearchingFolder() {
    return tr(" ﾌｫﾙﾀﾞ検索中");
}
// "<name>を読み込み中 (<percent>%)"
inline QString LoadingPicture(const QString& name, int percent) {
    return name + tr("を読み込み中 (") + QString::number(percent) + QStringLiteral("%)");
}
inline QString CannotReadFile() {
    return tr("ﾌｧｲﾙが読み込めませんでした");
}
// Picture panel: "<name> (<size with commas>byte)", and with the automatic
// scale "[<scale name>]" after it.
inline QString PictureText(const QString& name, const QString& sizeWithCommas) {
    return name + QStringLiteral(" (") + sizeWithCommas + QStringLiteral("byte)");
}
inline QString PictureText(const QString& name, const QString& sizeWithCommas,
                           const QString& scaleName) {
    return PictureText(name, sizeWithCommas) + QLatin1Char('[') + scaleName + QLatin1Char(']');
}
// The error report of a JPEG picture that failed while it was decoded.
inline QString JpegError(int messageCode) {
    return tr("JPEG ｴﾗｰ #%1").arg(messageCode);
}
inline QString ReadingData() {
    return tr("データ読み込み中");
}
inline QString Saving() {
    return tr("保存中");
}
inline QString SavingDone() {
    return tr("保存終了");
}
inline QString AllAssigned() {
    return tr("全て指定終わりました");
}
inline QString LastFileAssigned() {
    return tr("最終ﾌｧｲﾙの指定が終わりました");
}
inline QString NotFound() {
    return tr("見つかりませんでした");
}
inline QString Moving() {
    return tr("移動中");
}
inline QString Copying() {
    return tr("コピー中");
}
inline QString Separating() {
    return tr("ﾌｧｲﾙ選り分け中");
}

// Position panel: index + 1, "/", count.
inline QString PositionText(int index, int count) {
    return QString::number(index + 1) + QLatin1Char('/') + QString::number(count);
}

} // namespace velkar::msg
