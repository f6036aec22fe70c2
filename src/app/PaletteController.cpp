#include "app/PaletteController.h"

#include "components/Services.h"
#include "core/JobModel.h"
#include "dialogs/NUMSEND.h"

namespace velkar {

PaletteController::PaletteController(QWidget* window, JobModel& job,
                                     std::shared_ptr<MessageBoxes> messages,
                                     std::shared_ptr<FileDialogs> fileDialogs,
                                     const QWidget* pictureArea)
    : QObject(window), m_window(window), m_job(job), m_fileDialogs(std::move(fileDialogs)),
      m_pictureArea(pictureArea),
      m_palette(new TFNumberPalette(
          window, [&job] { return job.sendNames(); }, std::move(messages))) {
    m_palette->setObjectName(QStringLiteral("numberPalette"));
    connect(m_palette, &TFNumberPalette::sendRequested, this,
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
        PlaceNumberPalette(*m_palette, m_pictureArea);
}

void PaletteController::pressButton(int digit) {
    m_palette->SendNumber(digit);
}

void PaletteController::saveNumbers() {
    SaveNumberFile(*m_palette, *m_fileDialogs, m_window, m_job.dataFileName());
}

void PaletteController::resetNumbers() {
    ResetNumbers(*m_palette);
}

void PaletteController::openNumberFile(const QString& path) {
    OpenNumberFile(*m_palette, path);
}

} // namespace velkar
