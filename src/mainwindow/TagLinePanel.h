#pragma once
// One tag line at the bottom of the main window: a flat line of small text that opens the song
// information with a double click.
#include <QLabel>

class TTagLinePanel : public QLabel {
    Q_OBJECT
public:
    TTagLinePanel(QWidget* aParent, const char* aName);

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
};
