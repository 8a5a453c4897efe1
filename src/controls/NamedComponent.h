#pragma once
// Windows are laid out in code; each component carries its layout name, so that translation
// and tests find it by name.
#include <QString>

template <typename T>
T* NamedComponent(T* aWidget, const char* aName)
{
    aWidget->setObjectName(QString::fromLatin1(aName));
    return aWidget;
}
