/*
 * Implements the real file dialogs, message boxes and program launching behind the platform
 * service interfaces, and bundles one of each in PlatformServices::real(). The open and save
 * dialog methods build a QFileDialog, apply the request's shared settings through prepare(), set
 * their own accept and file modes, run it modally, and return the selection with native
 * separators. A cancelled dialog gives an empty result. qtNameFilters turns the
 * "description|pattern" filter form into Qt's name filters before the dialog sees it. The
 * unsaved-work question maps the clicked button back to an UnsavedAnswer; the remaining methods
 * forward to Qt's static helpers.
 */
#include "platform/PlatformServices.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

namespace velkar {

// Parts are read in pairs, and a trailing description with no pattern part is dropped. For
// example, "Pictures (*.jpg)|*.jpg;*.png" becomes "Pictures (*.JPG *.jpg *.PNG *.png)".
QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts.at(i);
        // Patterns in both letter cases: file systems that keep case would
        // otherwise hide photo.jpg behind *.JPG.
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << p.toUpper();
            // A pattern with no letters, such as "*", reads the same in both cases and is added
            // once, not twice.
            if (p.toLower() != p.toUpper())
                patterns << p.toLower();
        }
        // This strips a parenthesised list at the end of the label, so a label that already names
        // its patterns does not show them twice once the generated list is appended. It is static,
        // so the expression is built only once.
        static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        label.remove(trailingPatterns);
        result << QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
    }
    return result;
}

static void prepare(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setWindowTitle(request.title);
    if (!request.filter.isEmpty())
        dialog.setNameFilters(qtNameFilters(request.filter));
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // With confirmOverwrite false, the save dialog does not ask before replacing an existing file.
    if (!request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
}

QString RealFileDialogs::openFileName(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A dialog that is accepted with nothing selected counts as a cancel, so the caller gets the
    // promised empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QStringList RealFileDialogs::openFileNames(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    QStringList names;
    for (const QString& f : dialog.selectedFiles())
        names << QDir::toNativeSeparators(f);
    return names;
}

QString RealFileDialogs::saveFileName(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QString RealFileDialogs::existingDirectory(QWidget* parent, const QString& title,
                                           const QString& directory) {
    // getExistingDirectory returns an empty string on cancel, and only a real choice has its
    // separators converted.
    const QString dir = QFileDialog::getExistingDirectory(parent, title, directory);
    return dir.isEmpty() ? QString() : QDir::toNativeSeparators(dir);
}

std::optional<FolderChoice> RealFileDialogs::chooseFolder(QWidget* parent,
                                                          const FolderChoice& request) {
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The box is a child of the dialog and is destroyed with it. Its state must therefore be read
    // before the dialog goes out of scope, as chooseFolder does after exec().
    auto* subfolders = new QCheckBox(
        QCoreApplication::translate("velkar::RealFileDialogs", "サブフォルダも含める(&U)"),
        &dialog);
    subfolders->setObjectName(QStringLiteral("subfolders"));
    subfolders->setChecked(request.subfolders);
    // Qt's own dialog lays itself out on a grid; the box goes on a row of
    // its own below everything else.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(subfolders, grid->rowCount(), 0, 1, grid->columnCount());
    // If Qt's layout is not a grid, the box is never placed in it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FolderChoice chosen;
    chosen.folder = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    chosen.subfolders = subfolders->isChecked();
    return chosen;
}

void RealMessageBoxes::error(QWidget* parent, const QString& text) {
    // The application name serves as the caption of every error box.
    QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

UnsavedAnswer RealMessageBoxes::askAboutUnsaved(QWidget* parent, const QString& text,
                                                bool offerAdd) {
    // NoButton leaves only the buttons added below, in the order they are added.
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::NoButton, parent);
    QPushButton* save =
        box.addButton(QCoreApplication::translate("velkar::RealMessageBoxes", "保存(&S)"),
                      QMessageBox::AcceptRole);
    QPushButton* add = offerAdd ? box.addButton(QCoreApplication::translate(
                                                    "velkar::RealMessageBoxes", "ジョブに追加(&A)"),
                                                QMessageBox::YesRole)
                                : nullptr;
    QPushButton* discard =
        box.addButton(QCoreApplication::translate("velkar::RealMessageBoxes", "保存しない(&N)"),
                      QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box.addButton(QCoreApplication::translate("velkar::RealMessageBoxes", "キャンセル"),
                      QMessageBox::RejectRole);
    // Enter chooses save and Escape chooses cancel, so neither key can discard work.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == save)
        return UnsavedAnswer::Save;
    // add is null without offerAdd, and clickedButton() may be null as well. The null check keeps
    // a box closed without a click from reading as AddToJob.
    if (add && clicked == add)
        return UnsavedAnswer::AddToJob;
    if (clicked == discard)
        return UnsavedAnswer::Discard;
    // The cancel button, the escape key and anything else unmatched all fall through to Cancel.
    return UnsavedAnswer::Cancel;
}

bool RealProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

bool RealProcessLauncher::openWithDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// Each call makes fresh instances; windows that should share services must copy one returned
// struct.
PlatformServices PlatformServices::real() {
    return PlatformServices{std::make_shared<RealFileDialogs>(),
                            std::make_shared<RealMessageBoxes>(),
                            std::make_shared<RealProcessLauncher>()};
}

} // namespace velkar
