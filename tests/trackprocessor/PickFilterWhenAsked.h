#pragma once
// Answering the track processor's select-filter window the way a user does.
#include "trackprocessor/ArvTrackProcessorSelectFilter.h"

#include "support/ModalAnswers.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Picks Name in the select-filter window once it shows, by clicking it and OK.
inline void PickFilterWhenAsked(const QString& aName)
{
    AnswerModalWhen([](QWidget* aW) { return qobject_cast<TTrackProcessorSelectFilterForm*>(aW) != nullptr; },
                    [aName](QWidget* aW) {
                        auto* form = static_cast<TTrackProcessorSelectFilterForm*>(aW);
                        const QList<QTreeWidgetItem*> found =
                            form->Tree->findItems(aName, Qt::MatchExactly | Qt::MatchRecursive);
                        ASSERT_FALSE(found.isEmpty()) << aName.toStdString();
                        form->Tree->scrollToItem(found[0]);
                        QTest::mouseClick(form->Tree->viewport(), Qt::LeftButton, {},
                                          form->Tree->visualItemRect(found[0]).center());
                        QTest::mouseClick(form->BtnOk, Qt::LeftButton);
                    });
}
