#pragma once

// The about box: the program's name and version.

#include <QDialog>

class QLabel;
class QPushButton;

namespace velkar {

// The version the build was made from.
QString ProgramVersion();

class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent = nullptr);
    ~TFAbout() override;

    void BOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* LProgramName = nullptr;
    QLabel* LVersion = nullptr;
    QPushButton* BOK = nullptr;
};

} // namespace velkar
