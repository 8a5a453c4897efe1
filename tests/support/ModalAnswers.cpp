#include "support/ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Polls every 5 ms until Accept takes the active modal window.
void WaitForModal(std::function<bool(QWidget*)> Accept)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Accept] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && Accept(w)) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}   // namespace

void AnswerNextModal(std::function<void(QWidget*)> Answer)
{
    WaitForModal([Answer](QWidget* w) {
        Answer(w);
        return true;
    });
}

void AnswerNextMessageBox(std::function<void(QMessageBox*)> Answer)
{
    WaitForModal([Answer](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box)
            Answer(box);
        return box != nullptr;
    });
}

void ClickMessageBox(QWidget* W, QMessageBox::StandardButton Button)
{
    auto* box = qobject_cast<QMessageBox*>(W);
    ASSERT_NE(box, nullptr);
    box->button(Button)->click();
}
