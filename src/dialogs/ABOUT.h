#pragma once

// The about box: the program's name and version.

#include <QDialog>

class QLabel;
class QPushButton;

namespace velkar {

// The version the build was made from.
QString programVersion();

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    void onOkClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_programNameLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QPushButton* m_okButton = nullptr;
};

} // namespace velkar
