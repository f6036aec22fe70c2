/*
 * Turns a picture's recorded shooting information and its job entry into the texts that the status
 * bar and the information panel show. Each helper formats one value and returns an empty string
 * for anything unrecorded, invalid or zero. shootingInfoRows relies on that, because its add step
 * drops every row whose value is empty. Dates all use one format and are shifted by the entry's
 * time correction only when the file has a date taken of its own.
 */
#include "app/ShootingInfoText.h"

#include "core/JobEntry.h"
#include "core/TimeShift.h"
#include "images/ShootingInfo.h"
#include "util/PathRules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace velkar {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("velkar", text);
}

const QString DateTimeFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");

QString exposureText(const ExifRational& time) {
    if (!time.isValid() || time.numerator == 0)
        return QString();
    const double seconds = time.value();
    if (seconds < 1.0) {
        // 1/250, also when recorded as 10/2500.
        const double denominator = 1.0 / seconds;
        // The reciprocal is rounded to one decimal so that inexact values print cleanly: 10/2500
        // is 0.004 s, 1/0.004 is 250, and the text reads 1/250.
        return tr("1/%1 秒").arg(QLocale::c().toString(std::round(denominator * 10) / 10, 'g', 6));
    }
    return tr("%1 秒").arg(QLocale::c().toString(seconds, 'g', 4));
}

QString fNumberText(const ExifRational& f) {
    if (!f.isValid() || f.numerator == 0)
        return QString();
    return QStringLiteral("f/%1").arg(QLocale::c().toString(f.value(), 'g', 3));
}

QString focalLengthText(const ShootingInfo& info) {
    QString text;
    if (info.focalLength.isValid() && info.focalLength.numerator != 0)
        text = QStringLiteral("%1 mm").arg(QLocale::c().toString(info.focalLength.value(), 'g', 4));
    if (info.focalLength35mm > 0) {
        const QString equivalent = tr("35mm換算 %1 mm").arg(info.focalLength35mm);
        text = text.isEmpty() ? equivalent : tr("%1 (%2)").arg(text, equivalent);
    }
    return text;
}

QString flashText(int flash) {
    if (flash < 0)
        return QString();
    // Only bit 0 of the flash value, whether it fired, is used; a negative value gives no row.
    return (flash & 1) != 0 ? tr("発光") : tr("発光なし");
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

QString recordedTimeText(const ShootingInfo& info, qint64 shift) {
    if (!info.taken.isValid())
        return QString();
    const QDateTime time = info.taken.addSecs(shift);
    QString text = time.toString(DateTimeFormat);
    if (info.hasSubSeconds)
        text += QStringLiteral(".%1").arg(time.time().msec() / 10, 2, 10, QLatin1Char('0'));
    if (info.hasOffset) {
        const int offset = time.offsetFromUtc();
        // The sign is printed apart from the magnitude, so an offset of -34200 s becomes 570
        // minutes and prints as -09:30.
        const int minutes = (offset < 0 ? -offset : offset) / 60;
        text += QStringLiteral(" %1%2:%3")
                    .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

QString cameraText(const ShootingInfo& info) {
    const QString make = info.make.trimmed();
    const QString model = info.model.trimmed();
    if (make.isEmpty())
        return model;
    if (model.isEmpty())
        return make;
    // "Canon" + "Canon EOS R6", "NIKON CORPORATION" + "NIKON Z 6": the
    // model names its maker already. Apple's phones are known by the model.
    const QString firstWord = make.section(QLatin1Char(' '), 0, 0);
    if (model.startsWith(firstWord, Qt::CaseInsensitive) ||
        make.compare(QStringLiteral("Apple"), Qt::CaseInsensitive) == 0)
        return model;
    return make + QLatin1Char(' ') + model;
}

QString takenText(const JobEntry& entry, const ShootingInfo* info) {
    if (!info || !info->taken.isValid())
        return QString();
    // A file without a date taken shows a time that did not come from the camera, so the
    // correction is not applied to it and the text carries a different label.
    const qint64 shift = info->hasExifDate() ? entry.timeShift : 0;
    const QString time = info->taken.addSecs(shift).toString(DateTimeFormat);
    if (!info->hasExifDate())
        return tr("更新 %1").arg(time);
    return tr("撮影 %1").arg(time);
}

QList<ShootingInfoRow> shootingInfoRows(const JobEntry& entry, const ShootingInfo* info) {
    QList<ShootingInfoRow> rows;
    const auto add = [&rows](const QString& label, const QString& value) {
        if (!value.isEmpty())
            rows.append({label, value});
    };
    add(tr("ファイル"), fileName(entry.file));
    // While the cache is still reading, the panel shows only the file name and a placeholder date
    // row.
    if (!info) {
        add(tr("撮影日時"), tr("読み込み中..."));
        return rows;
    }
    if (info->hasExifDate()) {
        QString taken = recordedTimeText(*info, entry.timeShift);
        if (entry.timeShift != 0)
            taken = tr("%1 (補正 %2)").arg(taken, timeShiftText(entry.timeShift));
        add(tr("撮影日時"), taken);
    } else if (info->taken.isValid()) {
        add(tr("撮影日時"), tr("記録なし (更新日時 %1)").arg(recordedTimeText(*info, 0)));
    }
    add(tr("カメラ"), cameraText(*info));
    add(tr("レンズ"), info->lensModel.trimmed());
    add(tr("露出時間"), exposureText(info->exposureTime));
    add(tr("F値"), fNumberText(info->fNumber));
    if (info->iso > 0)
        add(tr("ISO感度"), QStringLiteral("ISO %1").arg(info->iso));
    add(tr("焦点距離"), focalLengthText(*info));
    add(tr("フラッシュ"), flashText(info->flash));
    if (!info->pixelSize.isEmpty())
        add(tr("画素数"),
            QStringLiteral("%1 × %2").arg(info->pixelSize.width()).arg(info->pixelSize.height()));
    // A negative size gives no row; sizes are shown in SI units in the user's locale, to one
    // decimal.
    if (info->fileSize >= 0)
        add(tr("ファイルサイズ"),
            QLocale().formattedDataSize(info->fileSize, 1, QLocale::DataSizeSIFormat));
    add(tr("種類"), upperExtension(entry.file).mid(1));
    QStringList companions;
    for (const QString& companion : entry.companions)
        companions.append(fileName(companion));
    add(tr("一緒に動くファイル"), companions.join(QStringLiteral(", ")));
    add(tr("注意"), info->problem);
    return rows;
}

} // namespace velkar
