#include "app/PaletteController.h"

#include "app/CommandGuard.h"
#include "core/JobModel.h"
#include "dialogs/NumberPalette.h"
#include "platform/FileDropTarget.h"
#include "platform/PlatformServices.h"
#include "util/AsyncTask.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>

namespace velkar {

PaletteController::PaletteController(QWidget* window, JobModel& job, CommandGuard& guard,
                                     std::shared_ptr<MessageBoxes> messages,
                                     std::shared_ptr<FileDialogs> fileDialogs,
                                     const QWidget* pictureArea)
    : QObject(window), m_window(window), m_job(job), m_guard(guard),
      m_fileDialogs(std::move(fileDialogs)), m_pictureArea(pictureArea),
      m_palette(new NumberPalette(window, job, messages)), m_errors(std::move(messages), window) {
    m_palette->setObjectName(QStringLiteral("numberPalette"));
    connect(m_palette, &NumberPalette::sendRequested, this,
            &PaletteController::destinationRequested);
    // Installed after the palette's own filter, this one sees a right press
    // first and can keep it from the palette.
    for (int n = 0; n < NumberButtonCount; ++n)
        numberButton(*m_palette, n)->installEventFilter(this);
    connect(&m_guard, &CommandGuard::busyChanged, this, &PaletteController::showBusy);
}

bool PaletteController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && !m_guard.admit())
        return true;
    return QObject::eventFilter(watched, event);
}

void PaletteController::showBusy(bool busy) {
    // A number file dropped on the palette is refused before it lands, as a
    // drop on the window is.
    if (auto* drop = m_palette->findChild<FileDropTarget*>(QStringLiteral("numberFileDropTarget")))
        drop->setAccepting(!busy);
    // A choice of destination for a button, offered before the window
    // became busy, is taken back.
    if (busy) {
        if (auto* retarget = m_palette->findChild<QComboBox*>(QStringLiteral("retargetBox"))) {
            retarget->hidePopup();
            retarget->hide();
        }
    }
}

void PaletteController::show() {
    m_palette->show();
    place();
}

void PaletteController::setVisible(bool visible) {
    m_palette->setVisible(visible);
}

void PaletteController::place() {
    if (m_palette->isVisible())
        placeNumberPalette(*m_palette, m_pictureArea);
}

void PaletteController::pressButton(int digit) {
    m_palette->pressNumber(digit);
}

void PaletteController::saveNumbers() {
    const QString path = askNumberFileName(*m_fileDialogs, m_window, m_job.dataFileName());
    if (path.isEmpty())
        return;
    // Written on a worker, under the guard, like the reading of one.
    auto hold = std::make_shared<CommandGuard::Hold>(m_guard.hold());
    runThenCallback(
        this, [path, text = currentNumberText(*m_palette)] { writeNumberFile(path, text); },
        [this, hold](const AsyncResult<void>& result) {
            hold->release();
            m_errors.guard([&] { result.get(); });
        });
}

void PaletteController::resetNumbers() {
    velkar::resetNumbers(*m_palette);
}

void PaletteController::openNumberFile(const QString& path) {
    // Read on a worker, under the guard; a failure is reported from the
    // callback.
    auto hold = std::make_shared<CommandGuard::Hold>(m_guard.hold());
    runThenCallback(
        this, [path] { return readNumberFile(path); },
        [this, hold](const AsyncResult<QString>& result) {
            hold->release();
            m_errors.guard([&] { applyNumberText(*m_palette, result.get()); });
        });
}

} // namespace velkar
