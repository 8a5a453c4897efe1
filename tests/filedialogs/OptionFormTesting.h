#pragma once
// Driving a save-dialog option panel as its user would: its controls found by name.
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

template <class T>
T* Child(const QWidget& aForm, const char* aName)
{
    T* w = aForm.findChild<T*>(aName);
    EXPECT_NE(w, nullptr) << aName;
    return w;
}

// Picks the entry of a list by its text.
inline void Choose(const QWidget& aForm, const char* aList, const QString& aText)
{
    QComboBox* list = Child<QComboBox>(aForm, aList);
    const int index = list->findText(aText);
    ASSERT_GE(index, 0) << aText.toStdString();
    list->setCurrentIndex(index);
}
