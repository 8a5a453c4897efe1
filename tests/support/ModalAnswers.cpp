#include "support/ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Polls every 5 ms until Accept takes the active modal window.
void WaitForModal(std::function<bool(QWidget*)> aAccept)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, aAccept] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && aAccept(w)) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}   // namespace

void AnswerNextModal(std::function<void(QWidget*)> aAnswer)
{
    WaitForModal([aAnswer](QWidget* w) {
        aAnswer(w);
        return true;
    });
}

void AnswerNextMessageBox(std::function<void(QMessageBox*)> aAnswer)
{
    WaitForModal([aAnswer](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box)
            aAnswer(box);
        return box != nullptr;
    });
}

void ClickMessageBox(QWidget* aW, QMessageBox::StandardButton aButton)
{
    auto* box = qobject_cast<QMessageBox*>(aW);
    ASSERT_NE(box, nullptr);
    box->button(aButton)->click();
}
