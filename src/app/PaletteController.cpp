#include "app/PaletteController.h"

#include "core/JobModel.h"
#include "dialogs/NumberPalette.h"
#include "platform/PlatformServices.h"

namespace velkar {

PaletteController::PaletteController(QWidget* window, JobModel& job,
                                     std::shared_ptr<MessageBoxes> messages,
                                     std::shared_ptr<FileDialogs> fileDialogs,
                                     const QWidget* pictureArea)
    : QObject(window), m_window(window), m_job(job), m_fileDialogs(std::move(fileDialogs)),
      m_pictureArea(pictureArea), m_palette(new NumberPalette(window, job, std::move(messages))) {
    m_palette->setObjectName(QStringLiteral("numberPalette"));
    connect(m_palette, &NumberPalette::sendRequested, this,
            &PaletteController::destinationRequested);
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
    saveNumberFile(*m_palette, *m_fileDialogs, m_window, m_job.dataFileName());
}

void PaletteController::resetNumbers() {
    velkar::resetNumbers(*m_palette);
}

void PaletteController::openNumberFile(const QString& path) {
    velkar::openNumberFile(*m_palette, path);
}

} // namespace velkar
