/*
 * Answers each file dialog from the queue of prepared answers, recording the request first. A
 * used-up queue answers cancel. Single-name dialogs take an answer's first name, or an empty one.
 */
#include "support/PlatformServiceDoubles.h"

#include <QDir>

namespace velkar {

QStringList ScriptedFileDialogs::next(const FileDialogRequest& request) {
    m_requests.append(request);
    if (m_answers.isEmpty())
        return QStringList();
    return m_answers.takeFirst();
}

QString ScriptedFileDialogs::openFileName(QWidget*, const FileDialogRequest& request) {
    return next(request).value(0);
}

QStringList ScriptedFileDialogs::openFileNames(QWidget*, const FileDialogRequest& request) {
    return next(request);
}

QString ScriptedFileDialogs::saveFileName(QWidget*, const FileDialogRequest& request) {
    // The real dialog appends the default suffix to a name typed without one.
    QString name = next(request).value(0);
    if (!name.isEmpty() && !request.defaultSuffix.isEmpty()) {
        // Only the part after the last separator is checked: with suffix "png", "/tmp/v1.2/shot"
        // becomes "/tmp/v1.2/shot.png", while "shot.jpg" stays as it is.
        const QString file = name.mid(name.lastIndexOf(QDir::separator()) + 1);
        if (!file.contains(QLatin1Char('.')))
            name += QLatin1Char('.') + request.defaultSuffix;
    }
    return name;
}

QString ScriptedFileDialogs::existingDirectory(QWidget*, const QString& title,
                                               const QString& directory) {
    // The folder dialog has no request of its own, so one is built with only the title and
    // directory for requests() to record.
    FileDialogRequest request;
    request.title = title;
    request.directory = directory;
    return next(request).value(0);
}

} // namespace velkar
